#pragma once

// The tree machinery shared by every page: node records and images, building from rows, lookup by
// key, pruning, naming new children and the filters.

#include "trees/treebuild.h"
#include "trees/treefilter.h"
#include "trees/treenode.h"
#include "trees/treeops.h"
#include "trees/treerecords.h"
#include "templates/templaterows.h"
