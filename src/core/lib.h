// The utility library: lists, text, printing, timing and time limits,
// combinatorics and the graph of names.
#pragma once

#include "core/lib_comb.h"
#include "core/lib_graph.h"
#include "core/lib_list.h"
#include "core/lib_print.h"
#include "core/lib_time.h"
