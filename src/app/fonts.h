#pragma once

#include <QStringList>

// The forms name the faces of the platform they were laid out on ("宋体", "System",
// "Calibri", ...); none of them exists here and the fallback faces are wider, so
// texts were cut at their designed widths. These are the installed faces that
// stand in for them, in this one place.
namespace fonts {

// Faces that stand in for a designed family, best first; empty for a family the
// forms do not name.
QStringList installedFacesFor(const QString& designedFamily);

// The face and size of widgets whose form names no font of its own.
QString defaultFace();
constexpr int kDefaultPointSize = 9;

// Installs the substitutions and the default font; needs the application object.
void mapDesignedFonts();

}  // namespace fonts
