// The publish page fields chosen on other pages: the type picker, the address and the tags.
#include "PublishSupplyAndDemandViewController.h"

#include <QLabel>

#include "FitScreen.h"
#include "NavigationController.h"
#include "NSStringNow.h"
#include "PageOpener.h"
#include "Screen.h"
#include "SelectedMyAddressViewController.h"
#include "Value.h"

int PublishSupplyAndDemandViewController::numberOfRowsInComponent(ui::PickerView *, int) {
  return int(pickerDataSource_.size());
}

QString PublishSupplyAndDemandViewController::titleForRow(ui::PickerView *, int row, int) {
  return Value::str(pickerDataSource_.value(row).toMap().value(QStringLiteral("name")));
}

void PublishSupplyAndDemandViewController::didSelectRow(ui::PickerView *picker, int row, int component) {
  typeTextField_->setText(titleForRow(picker, row, component));
}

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
  QPointer<PublishSupplyAndDemandViewController> self(this);
  picker->setTappedMapViewBlock([self](const QString &city, const QString &address, double latitude, double longitude) {
    if (self) self->didChooseAddress(city, address, latitude, longitude);
  });
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(picker, true);
}

void PublishSupplyAndDemandViewController::didChooseAddress(const QString &city, const QString &address, double latitude,
                                                            double longitude) {
  addressTextField_->setText(address);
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
  const int screenWidth = int(ui::Screen::width());
  int x = int(FitScreen::flexibleFloat(5));
  for (const QString &word : string.split(QLatin1Char(','))) {
    items_ << word;
    QLabel *chip = getALabel(word);
    const int width = int(NSStringNow::getLengthFromString(word, chip->font()).width() + 15);
    itemLabels_ << chip;
    if (x + width <= screenWidth - 20) {
      chip->setParent(tagtextField_);
      chip->setGeometry(x, 3, width, 24);
      chip->show();
      x += width + 5;
    }
  }
}
