#pragma once
// Start-up timing for the start-up benchmark: with the run setting
// APP_REPORT_STARTUP set, the app notes how long each launch phase took
// since main() began and, once the window has painted its first frame,
// prints them on one stdout line:
//   startup frame_ms=612.3 hold_ms=1000.4 launch_ms=180.2 app=41.0 fonts=12.1 ... frame=...
// frame_ms is the tab frame's first frame, hold left out; launch_ms the
// launch picture's, which comes before the hold.
// Each phase is the time since the mark before it. Without the setting
// nothing is noted or printed.
class QWidget;

namespace StartupReport {

static constexpr const char *kSetting = "APP_REPORT_STARTUP";

// Starts the clock (first thing in main); reads the setting.
void begin();
bool enabled();
// The phase that ends now.
void mark(const char *phase);
// The launch hold, reported apart from our own time.
void holdStarted();
void holdEnded();
// The launch picture has been drawn: "launch_ms" is the time from main() to it.
void launchShown();
// Prints the line after the first frame of window has been painted.
void watchFirstFrame(QWidget *window);

}  // namespace StartupReport
