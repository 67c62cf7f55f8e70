// The publish page fields chosen on other pages: the type picker, the address and the tags.
#include "PublishSupplyAndDemandViewController.h"

#include <QLabel>

#include "NavigationController.h"
#include "NSStringNow.h"
#include "PageOpener.h"
#include "Screen.h"
#include "SelectedMyAddressViewController.h"
#include "Value.h"

// Fills the form fields whose values are chosen rather than typed: category, address and keywords.
// The category rows come from the list given to initWithData, and only the chosen name is kept, in
// its text field, so the id is looked up again when the post is sent. The address and tag pages
// are pushed with a way back to this page, and their answers overwrite both the visible field and
// the members that sendPublishRequest reads. Keywords live twice, as strings in items_ and as
// chips in itemLabels_, and both are rebuilt together.
int PublishSupplyAndDemandViewController::numberOfRowsInComponent(ui::PickerView *, int) {
  return int(pickerDataSource_.size());
}

QString PublishSupplyAndDemandViewController::titleForRow(ui::PickerView *, int row, int) {
  return Value::str(pickerDataSource_.value(row).toMap().value(QStringLiteral("name")));
}

void PublishSupplyAndDemandViewController::didSelectRow(ui::PickerView *picker, int row, int component) {
  typeTextField_->setText(titleForRow(picker, row, component));
}

// The first entry with this name wins, so of two categories with one name only the earlier id can
// be sent. An unknown name gives a null string.
QString PublishSupplyAndDemandViewController::getIDFromTypeString(const QString &name) const {
  for (const QVariant &entry : pickerDataSource_) {
    const QVariantMap map = entry.toMap();
    if (Value::str(map.value(QStringLiteral("name"))) == name) return Value::str(map.value(QStringLiteral("id")));
  }
  return QString();
}

void PublishSupplyAndDemandViewController::openAddressPicker() {
  hideKeyBoard();
  auto *picker = new SelectedMyAddressViewController;
  // The block may outlive this page, so it holds a QPointer and does nothing once the page is
  // destroyed.
  QPointer<PublishSupplyAndDemandViewController> self(this);
  picker->setTappedMapViewBlock([self](const QString &city, const QString &address, double latitude, double longitude) {
    if (self) self->didChooseAddress(city, address, latitude, longitude);
  });
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(picker, true);
}

void PublishSupplyAndDemandViewController::didChooseAddress(const QString &city, const QString &address, double latitude,
                                                            double longitude) {
  addressTextField_->setText(address);
  // Longitude comes first, with six decimals: latitude 31.5 and longitude 120.25 give
  // "120.250000,31.500000".
  LLstr_ = QString::asprintf("%lf,%lf", longitude, latitude);
  lng_ = QString::asprintf("%lf", longitude);
  lat_ = QString::asprintf("%lf", latitude);
  cityName_ = city;
}

void PublishSupplyAndDemandViewController::openTagEditor() {
  hideKeyBoard();
  pages::push(this, pages::TagEditor{.tags = items_, .delegate = this});
}

QLabel *PublishSupplyAndDemandViewController::getALabel(const QString &text) {
  auto *label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(12);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("background: rgb(135,185,233); color: white; border-radius: 5px;"));
  return label;
}

void PublishSupplyAndDemandViewController::didFinishEditWithString(const QString &string) {
  // An empty result means the member removed every keyword.
  for (const QPointer<QLabel> &l : itemLabels_) delete l.data();
  itemLabels_.clear();
  items_.clear();
  tagtextField_->setPlaceholderText(string.isEmpty() ? QString::fromUtf8("添加关键字") : QString());
  if (string.isEmpty()) return;
  // split keeps empty parts, so "a,,b" gives three keywords, the middle one empty.
  // sendPublishRequest joins items_ with the same comma.
  for (const QString &word : string.split(QLatin1Char(','))) {
    items_ << word;
    itemLabels_ << getALabel(word);
  }
  placeChips();
}

void PublishSupplyAndDemandViewController::placeChips() {
  // In order from the field's left while they fit the page's width less 20;
  // one that does not fit is in no widget (its keyword is still sent).
  const int pageWidth = view()->width();
  int x = int(5 * ui::Screen::scaledFor(pageWidth));
  for (const QPointer<QLabel> &chip : itemLabels_) {
    if (!chip) continue;
    const int width = int(NSStringNow::getLengthFromString(chip->text(), chip->font()).width() + 15);
    // On a page 375 wide the limit is 355: at x 300 a chip of 50 fits, one of 60 does not. A chip
    // left out does not advance x, so a later, narrower one can still take the room.
    if (x + width <= pageWidth - 20) {
      chip->setParent(tagtextField_);
      chip->setGeometry(x, 3, width, 24);
      chip->show();
      x += width + 5;
    } else {
      // Without a parent the label is hidden and no widget owns it; it stays in itemLabels_,
      // through which didFinishEditWithString deletes it.
      chip->setParent(nullptr);
    }
  }
}
