// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The port list: a drop-down list that says when it is about to open, so the detected
// ports can be read again, and that opens as a list of 8 rows of 16 px under every style.
#include <QComboBox>

class PortComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit PortComboBox(QWidget* parent = nullptr);
  void showPopup() override;

 signals:
  void aboutToDropDown();
};
