#pragma once

// The tree machinery shared by every page: node records and images, building from rows, lookup by
// key, pruning, naming new children and the filters.

#include "clients/tree/treebuild.h"
#include "clients/tree/treefilter.h"
#include "clients/tree/treenode.h"
#include "clients/tree/treeops.h"
#include "clients/tree/treerecords.h"
#include "clients/tree/templaterows.h"
