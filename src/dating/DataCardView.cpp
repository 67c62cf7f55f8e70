#include "DataCardView.h"

#include <QLabel>
#include <QPainter>

#include "AttLabel.h"
#include "ImageNamed.h"
#include "Screen.h"
#include "Button.h"
#include "Value.h"

namespace {
enum class CardMapping { AsStored, Marriage, AgeRange, Hobbies };
struct CardLine {
  const char *caption;
  const char *key;
  CardMapping mapping;
};
const CardLine kBasicLines[9] = {
    {"身高", "Height", CardMapping::AsStored},          {"出生日期", "Birthday", CardMapping::AsStored},
    {"学历", "Diploma", CardMapping::AsStored},         {"居住地", "LivingIn", CardMapping::AsStored},
    {"职业", "Profession", CardMapping::AsStored},      {"婚姻状况", "MarriageStatus", CardMapping::Marriage},
    {"住房", "Housing", CardMapping::AsStored},         {"收入", "Income", CardMapping::AsStored},
    {"兴趣标签", "Savour", CardMapping::Hobbies},
};
const CardLine kPreferenceLines[9] = {
    {"年龄", "DfAge", CardMapping::AgeRange},           {"居住地", "DfLivingIn", CardMapping::AsStored},
    {"身高", "DfHeight", CardMapping::AsStored},        {"故乡", "DfHome", CardMapping::AsStored},
    {"住房", "DfHousing", CardMapping::AsStored},       {"学历", "DfDiploma", CardMapping::AsStored},
    {"婚姻状况", "DfMarriageStatus", CardMapping::Marriage}, {"收入", "DfIncome", CardMapping::AsStored},
    {"兴趣标签", "DfSavour", CardMapping::Hobbies},
};
const QColor kCardLightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);

// Line i of a card in a row `w` wide (the card 10 narrower): two columns, the
// right one ending at the card's right edge, the last line across both.
QRectF cardLineFrame(int i, double w) {
  const double y = 35 + 20 * (i / 2);
  if (i == 8) return {10, y, 2 * (w / 2 - 10), 20};
  return i % 2 == 0 ? QRectF(10, y, w / 2 - 10, 20) : QRectF(w / 2 + 10, y, w / 2 - 20, 20);
}
}  // namespace

DataCardView::DataCardView(QWidget *parent) : QWidget(parent) {}

DataCardView *DataCardView::initWithType(int type, const QVariantMap &data, bool edit, QWidget *parent) {
  auto *card = new DataCardView(parent);
  card->edit_ = false;
  card->type_ = type;
  card->data_ = data;
  card->edit_ = edit;
  card->buildContent();
  return card;
}

QString DataCardView::marriageStatusText(const QVariant &value) {
  // A member who gave no status is not called divorced: nothing shows.
  if (Value::text(value).trimmed().isEmpty()) return {};
  return Value::longLongValue(value) == 2 ? QStringLiteral("未婚") : QStringLiteral("离异");
}

QString DataCardView::ageRangeText(const QVariant &value) {
  // Only a text can name a band; a number or null is as unknown as a missing value.
  const QString text = Value::isString(value) ? value.toString() : QString();
  if (text == QLatin1String("-18")) return QStringLiteral("18岁以下");
  if (text == QLatin1String("18-22")) return QStringLiteral("18-22岁");
  if (text == QLatin1String("22+")) return QStringLiteral("22岁以上");
  return QStringLiteral("未知");
}

QString DataCardView::hobbyListText(const QVariant &value) {
  // A null or a value that is no text shows no hobbies.
  if (!Value::isString(value)) return {};
  return value.toString().split(QLatin1Char(',')).join(QString());
}

void DataCardView::buildContent() {
  // A first guess at the row's width; resizeEvent places the parts for the card's own.
  const double w = ui::Screen::kDesignWidth;
  if (type_ != 0 && type_ != 1) {
    // Neither half: the bordered card with its separator only.
  } else {
    titleLabel_ = new QLabel(type_ == 0 ? QStringLiteral("基本资料") : QStringLiteral("择偶意向"), this);
    titleLabel_->setGeometry(QRectF(10, 0, w - 30, 30).toRect());
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(15);
    titleLabel_->setFont(titleFont);
    const CardLine *table = type_ == 0 ? kBasicLines : kPreferenceLines;
    for (int i = 0; i < 9; ++i) {
      const CardLine &line = table[i];
      const QVariant value = data_.value(QString::fromLatin1(line.key));
      QString shown;
      switch (line.mapping) {
        case CardMapping::AsStored: shown = Value::str(value); break;
        case CardMapping::Marriage: shown = marriageStatusText(value); break;
        case CardMapping::AgeRange: shown = ageRangeText(value); break;
        case CardMapping::Hobbies: shown = hobbyListText(value); break;
      }
      const QString caption = QString::fromUtf8(line.caption);
      const QString text = caption + QChar(0xFF1A) + shown;
      auto *label = new AttLabel(cardLineFrame(i, w).toRect(), this);
      QFont f = label->font();
      f.setPixelSize(12);
      const qint64 black = caption.size() + 1;
      label->setColouredString(text, f,
                               {{TextRange{0, black}, QColor(Qt::black)},
                                {TextRange{black, qint64(text.size()) - black}, kCardLightGrey}});
      lines_.append(label);
    }
  }
  separator_ = new QLabel(this);
  separator_->setGeometry(QRectF(10, 30, w - 30, 1).toRect());
  separator_->setAutoFillBackground(true);
  QPalette pal = separator_->palette();
  pal.setColor(QPalette::Window, kCardLightGrey);
  separator_->setPalette(pal);
  if (edit_) {
    editButton_ = new ui::Button(QRectF(w - 40, 5, 15, 20).toRect(), this);
    editButton_->setBackgroundImage(ui::Image::named(QStringLiteral("bianji")), ui::Button::State::Normal, 0, 0);
    connect(editButton_, &ui::Button::touchUpInside, this, [this] { editButtonPresed(); });
  }
}

void DataCardView::editButtonPresed() {
  if (delegate_ && delegate_->respondsToEditButtonAction()) delegate_->editButtonAction();
}

// The card lies 5 points in from each side of its row: its parts keep to the
// row's width as it follows the window.
void DataCardView::resizeEvent(QResizeEvent *) {
  const double w = width() + 10;
  if (titleLabel_) titleLabel_->setGeometry(QRectF(10, 0, w - 30, 30).toRect());
  for (int i = 0; i < lines_.size(); ++i) {
    lines_[i]->setGeometry(cardLineFrame(i, w).toRect());
  }
  if (separator_) separator_->setGeometry(QRectF(10, 30, w - 30, 1).toRect());
  if (editButton_) editButton_->move(QPointF(w - 40, 5).toPoint());
}

void DataCardView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QPen(QColor::fromRgbF(0.85, 0.85, 0.85), 1));
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
