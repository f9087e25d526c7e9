// Looks at the editor's window in another process, as the ZIP check does
// with the program it unpacked: its list's row count and first cell.
#pragma once

namespace qev::test {

// Waits up to seconds for a window of class TForm1 whose list shows rows,
// prints "ROWS rows, first cell TEXT" and closes the window; 1 when no such
// window came.
int ProbeEditorWindow(int seconds);

}  // namespace qev::test
