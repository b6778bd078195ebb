// The whole proof model in one include.
#pragma once

#include "proof/failure.h"
#include "proof/goals.h"
#include "proof/lemma_names.h"
#include "proof/print.h"
#include "proof/query_rules.h"
#include "proof/query_tree.h"
#include "proof/rules.h"
#include "proof/splits.h"
#include "proof/stats.h"
#include "proof/theorems.h"
#include "proof/trees.h"
#include "proof/types.h"
#include "proof/unification.h"
