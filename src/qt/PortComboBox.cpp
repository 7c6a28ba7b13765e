// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/PortComboBox.h"

#include <QListView>
#include <QProxyStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int kRowHeight = 16;  // at 96 dpi; Qt scales it with the screen

// Fusion, and every style that asks for it, opens a combo box as a menu as tall as its
// items, ignoring the visible-item count: 128 ports would fill the screen. A plain list
// keeps the count.
class ListPopupStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }
};

}  // namespace

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {
  auto* style = new ListPopupStyle();
  style->setParent(this);
  setStyle(style);
  auto* list = new QListView(this);
  list->setUniformItemSizes(true);
  list->setItemDelegate(new RowDelegate(list));
  setView(list);
}

void PortComboBox::showPopup() {
  emit aboutToDropDown();
  QComboBox::showPopup();
}
