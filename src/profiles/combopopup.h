#pragma once

class QComboBox;

// Opens a combo's list as wide as its longest entry, so entries are never cut, while
// the closed box keeps its place and size in the window. Follows every change of
// the items.
void fitPopupToItems(QComboBox* combo);
