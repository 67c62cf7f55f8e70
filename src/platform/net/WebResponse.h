#pragma once
// What arrived of an HTTP response: the status code and the header fields.
// A request that failed before any response has statusCode() 0 and no fields.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class WebResponse {
 public:
  using Field = QPair<QByteArray, QByteArray>;

  WebResponse() = default;
  WebResponse(const QUrl &url, int statusCode, QList<Field> fields);

  bool isValid() const { return statusCode_ > 0; }
  int statusCode() const { return statusCode_; }
  QUrl url() const { return url_; }
  QList<Field> headerFields() const { return fields_; }
  // Header names compare without regard to case, as HTTP wants.
  bool hasHeader(const QByteArray &name) const;
  // The field's text; a null QString when the field is absent.
  QString header(const QByteArray &name) const;
  // Media type of Content-Type without parameters, lower case.
  QString mimeType() const;

 private:
  QUrl url_;
  int statusCode_ = 0;
  QList<Field> fields_;
};
