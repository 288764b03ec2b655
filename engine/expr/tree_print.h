// Draws trees sideways, one fixed-width cell per node, for the debug and listing files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/expr/tree.h"

namespace quorvex::trees {

/// Writes the caption (unless empty), the tree and a line of dashes. A null file is ignored.
void dump_tree(TreeRef tree, std::FILE* file, std::string_view caption = {});

/// Draws the tree; `column` is the position just right of the root's cell.
void print_node(TreeRef tree, int column, int width, std::FILE* file);

/// `prefix`, then the names of the node's derivative directions and variable. The names are those
/// of the problem that the calling thread is bound to, else X, Y, Z, T and Var<n>.
std::string qualifier_suffix(std::string_view prefix, const TreeNode& node);

}  // namespace quorvex::trees
