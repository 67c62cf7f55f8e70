#pragma once
// A picture uploaded to the stand-in's image host as the app uploads it.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>
#include <string>

#include "Standin.h"

namespace standinupload {

// The entry the host hands out for one plain picture of the member of the
// token ("uploads/<id>.jpg#w#h"); "" with the test failed when it is refused.
inline std::string entry(quint16 port, const std::string &token, QSize size = {30, 20}, QRgb colour = qRgb(40, 90, 200)) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  httplib::Client http("127.0.0.1", port);
  http.set_read_timeout(60, 0);
  const auto res = http.Post(Standin::imagePrefix() + "home/Upload", httplib::Headers{{"token", token}},
                             httplib::Params{{"imgs", png.toBase64().toStdString()}, {"type", "6"}});
  EXPECT_TRUE(res && res->status == 200);
  if (!res) return {};
  const QString path = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("path").toString();
  EXPECT_FALSE(path.isEmpty()) << res->body;
  return path.section(QLatin1Char(','), 0, 0).toStdString();
}

}  // namespace standinupload
