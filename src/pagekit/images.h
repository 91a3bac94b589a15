#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, all drawn from one table of shapes and colours, so that they share one look.
namespace dv::images {

// ImagelistAction: the command images by index (37 entries; unused indices are empty).
int actionCount();
QIcon action(int index);

// ImageTreeTemplate: the 26 node images; a node's kind is its image index. The marked forms carry a red
// check mark over the picture.
int treeCount();
QIcon tree(int index);

// The program's icon (windows, About).
QIcon programIcon();
QPixmap programPixmap(int size);

} // namespace dv::images
