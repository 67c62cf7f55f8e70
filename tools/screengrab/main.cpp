// screengrab OUT.png [X Y W H]
// Grabs the whole screen of $DISPLAY, or the given rectangle of it, into a
// PNG. With xdotool (search --name, getwindowgeometry) it takes one window.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2 && args.size() != 6) {
    std::fprintf(stderr, "usage: screengrab OUT.png [X Y W H]\n");
    return 2;
  }
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "screengrab: no screen\n");
    return 1;
  }
  QPixmap shot = args.size() == 6 ? screen->grabWindow(0, args[2].toInt(), args[3].toInt(), args[4].toInt(),
                                                       args[5].toInt())
                                  : screen->grabWindow(0);
  if (shot.isNull() || !shot.save(args[1], "PNG")) {
    std::fprintf(stderr, "screengrab: could not write %s\n", qPrintable(args[1]));
    return 1;
  }
  return 0;
}
