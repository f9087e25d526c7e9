// The busy cursor over the whole program for as long as one lives: around
// the commands whose work grows with the file (Open, Save, Delete old,
// Hide expired), which on a large file take longer than a moment. The
// platform's boxes show the arrow meanwhile.
#pragma once

#include <QGuiApplication>

namespace qev {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace qev
