/*
 * Gives the tree its root node, named and valued "root", with null data.
 */
#include "util/Tree.h"

namespace Kestrum::Util {

Tree::Tree() : root_(Node::CreateRoot("root", "root", nullptr)) {}

}  // namespace Kestrum::Util
