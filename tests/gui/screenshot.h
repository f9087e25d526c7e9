// For the screenshot check: with QEV_SCREENSHOT=out.png in the environment
// the program saves a picture of its main window once the window has been
// shown and a file named on the command line has had time to open, prints
// the window's title, and quits. With QEV_SCREENSHOT_EXPIRED=out2.png as
// well it then shows the tooltip of an ended ban's time cell and saves a
// second picture, of the screen around the window, before it quits.
#pragma once

class QWidget;

namespace qev {

void ScheduleScreenshotIfAsked(QWidget& window);

}  // namespace qev
