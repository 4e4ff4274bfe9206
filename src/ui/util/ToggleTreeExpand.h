#pragma once

class QTreeWidget;
class QToolButton;

namespace Kestrum::Velquin {

// The "+"/"-" toggle of a two-level tree, done in one update of the tree.
// With a button captioned "+" (or without a button): every expanded level-1 node is
// collapsed with its subtree and every collapsed level-0 node expanded with its
// subtree; the button then reads "-" with image index 5. With any other caption: every
// collapsed node of level 0 or 1 except the very first node is expanded with its
// subtree; the button reads "+" with image index 4. The image index is kept in the
// button's "imageIndex" property for the form to map to its icons. At the end the
// first node is selected and scrolled into view.
void ToggleTreeExpand(QTreeWidget* tree, QToolButton* button);

}  // namespace Kestrum::Velquin
