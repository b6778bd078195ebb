// The whole core logic language in one include.
#pragma once

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_ops.h"
#include "core/cast/formula_tests.h"
#include "core/cast/printers.h"
#include "core/cast/subst.h"
#include "core/cast/traverse.h"
#include "core/cast/types.h"
#include "core/cast/unfold.h"
#include "core/cast/vars.h"
