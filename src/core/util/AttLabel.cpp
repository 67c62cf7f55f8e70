#include "AttLabel.h"
#include <QMouseEvent>
#include <optional>
#include <vector>

AttLabel::AttLabel(QWidget *parent) : QLabel(parent) {
  setWordWrap(true);
  setTextFormat(Qt::RichText);
  // Hovering tells whether a press lands on a link (Qt moves the pointer to
  // a press's position before the press).
  setMouseTracking(true);
  connect(this, &QLabel::linkHovered, this, [this](const QString &link) { hoveredLink_ = link; });
}

// The rich-text control keeps a release and the moves for itself, so the row
// under the label never saw a tap or a drag on its text: they go on to the
// row, unless the press landed on a link.
void AttLabel::mousePressEvent(QMouseEvent *event) {
  linkPressed_ = !hoveredLink_.isEmpty();
  QLabel::mousePressEvent(event);
  event->setAccepted(linkPressed_);
}

void AttLabel::mouseMoveEvent(QMouseEvent *event) {
  QLabel::mouseMoveEvent(event);
  event->setAccepted(linkPressed_);
}

void AttLabel::mouseReleaseEvent(QMouseEvent *event) {
  QLabel::mouseReleaseEvent(event);
  event->setAccepted(linkPressed_);
  linkPressed_ = false;
}

AttLabel::AttLabel(const QRect &frame, QWidget *parent) : AttLabel(parent) { setGeometry(frame); }

QColor AttLabel::markColor() { return QColor(30, 133, 180); }
QColor AttLabel::greyColor() { return QColor(128, 128, 128); }

void AttLabel::setAttString(const QString &text, const QFont &font, const QColor &color, const TextRange &range) {
  setFont(font);
  show(text, {{range, color}});
}

void AttLabel::setAttString(const QString &text, const QFont &font, const QColor &color, const TextRange &range,
                            const QColor &backgroundColor, const QList<qint64> &marks) {
  Q_UNUSED(backgroundColor);
  setFont(font);
  QList<std::pair<TextRange, QColor>> colours;
  for (qint64 n : marks) colours.append({TextRange{n, 4}, markColor()});
  const qint64 greyStart = range.length + (marks.isEmpty() ? 1 : 4);
  colours.append({TextRange{greyStart, 2}, greyColor()});
  colours.append({range, color});
  show(text, colours);
}

void AttLabel::setColouredString(const QString &text, const QFont &font,
                                 const QList<std::pair<TextRange, QColor>> &colours) {
  setFont(font);
  show(text, colours);
}

void AttLabel::show(const QString &text, const QList<std::pair<TextRange, QColor>> &colours) {
  const qint64 n = text.size();
  std::vector<std::optional<QColor>> perChar(static_cast<size_t>(n));
  for (const auto &[range, colour] : colours) {
    // A range past the end of the text colours only what exists.
    const qint64 from = qBound<qint64>(0, range.location, n);
    const qint64 to = qBound<qint64>(from, range.location + qMax<qint64>(0, range.length), n);
    for (qint64 i = from; i < to; ++i) perChar[size_t(i)] = colour;
  }

  plain_ = text;
  spans_.clear();
  QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
  qint64 i = 0;
  while (i < n) {
    qint64 j = i + 1;
    while (j < n && perChar[size_t(j)] == perChar[size_t(i)]) ++j;
    // Member names are outside text: escape them so markup in a name shows as typed.
    QString piece = text.mid(i, j - i).toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>"));
    if (perChar[size_t(i)]) {
      spans_.append({i, j - i, *perChar[size_t(i)]});
      html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(perChar[size_t(i)]->name(), piece);
    } else {
      html += piece;
    }
    i = j;
  }
  html += QStringLiteral("</span>");
  setText(html);
}
