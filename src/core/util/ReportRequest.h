#pragma once
// The report every reporting page sends: a POST to "/API/ReportInfo" through
// the page's own request handle with the loading text "请稍后...". The reason
// code is the row + 1 when it was chosen in the report table and the row
// itself when it was chosen in the single-choice window.
#include <QString>
#include <QVariantMap>

class ApiRequestHandle;
namespace ui {
class ViewController;
}

class ReportRequest {
 public:
  static const QString kPath;           // "/API/ReportInfo"
  static const QString kLoadingText;    // "请稍后..."
  static const QString kSucceededText;  // "举报成功，等待审核"
  static const int kReasonCount = 4;

  // The four reasons, in row order.
  static QStringList reasons();
  // {"type", "content" "", "cruid" (the member's own id), "ztType", "ztID"}.
  static QVariantMap parameters(const QString &type, const QString &ztType, const QString &ztID);

  // From the report table: "type" is row + 1; the handle shows the success
  // hint itself. False (and nothing sent) for a row that is not a reason.
  static bool sendFromReportTable(ApiRequestHandle *handle, int row, const QString &ztType, const QString &ztID);
  // From the single-choice window: "type" is the row; on "Result" 1 the page
  // shows the success hint. False (and nothing sent) for a row that is not a reason.
  static bool sendFromActionWindow(ApiRequestHandle *handle, ui::ViewController *page, int row,
                                   const QString &ztType, const QString &ztID);

 private:
  ReportRequest() = delete;
};
