#pragma once
// The five tabs of the frame (title, image names, tag) and the lookup of
// the app's pictures by their resource names.
#include <QIcon>
#include <QString>
#include <array>

class TabFrameImages {
 public:
  struct Entry {
    const char *title;
    const char *image;
    const char *selectedImage;  // null: none
    int tag;
  };
  static const std::array<Entry, 5> &entries();

  // The picture ":/images/<name>.svg" of the app's resources; a null icon
  // when there is none.
  static QIcon named(const QString &name);
};
