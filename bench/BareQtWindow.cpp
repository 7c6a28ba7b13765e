// SPDX-License-Identifier: GPL-3.0-or-later
#include "BareQtWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include "qt/TForm1.h"  // SetCaption and WindowFont, as the window uses them

// The icons live in pc_qt's resources, as for the window.
static void LoadAppResources() { Q_INIT_RESOURCE(resources); }

namespace bench {
namespace {

// The text format is set before the caption, so a caption is never taken for rich text. Callers
// give no width: the geometry starts at 0 and the caption goes through SetCaption last.
QLabel* Label(QWidget* parent, int left, int top, int height, const QString& caption) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(left, top, 0, height);
  SetCaption(label, caption);
  return label;
}

// The parent owns the button. A button made with shown false is hidden explicitly, so it stays
// hidden when the window is shown later.
QPushButton* Button(QWidget* parent, const QRect& place, const QString& caption, bool shown) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(place);
  button->setAutoDefault(false);
  button->setVisible(shown);
  return button;
}

}  // namespace

QWidget* MakeBareQtWindow() {
  // Registers the compiled-in resources before the first ":/icons" path is used. The helper sits
  // outside the namespace because Q_INIT_RESOURCE does not work inside one.
  LoadAppResources();
  auto* window = new QWidget;
  window->setObjectName("Form1");  // the window's name: the benchmark waits for its paint
  window->setWindowTitle("Bare window");
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128})
    icon.addFile(QString(":/icons/phone-contrast-%1.png").arg(size), QSize(size, size));
  window->setWindowIcon(icon);
  window->setFixedSize(353, 216);
  QPalette colours = window->palette();
  // The window's background takes the button colour, and autofill below makes Qt paint it.
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  window->setPalette(colours);
  window->setAutoFillBackground(true);
  window->setFont(WindowFont(11));

  QLabel* status = Label(window, 8, 192, 16, QString());
  status->setFont(WindowFont(13));
  // Three buttons share this rectangle. The first is visible and the other two are hidden, so they
  // cost their creation but are not painted.
  const QRect large(8, 56, 337, 41);
  Button(window, large, "start service mode", true);
  Button(window, large, "cancel", false);
  Button(window, large, "exit servicemode", false);
  // Children of the box are placed relative to its corner, not the window's.
  auto* box = new QGroupBox("contrast", window);
  box->setGeometry(8, 104, 337, 81);
  Label(box, 8, 30, 13, "blue");
  Label(box, 296, 30, 13, "white");
  Label(box, 8, 56, 13, "contrast: 0x00");
  auto* slider = new QSlider(Qt::Horizontal, box);
  slider->setGeometry(34, 24, 263, 25);
  slider->setRange(0, 127);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(8);
  slider->setEnabled(false);
  Button(box, QRect(224, 56, 49, 17), "reset", false);
  Button(box, QRect(280, 56, 49, 17), "save", false);
  auto* list = new QComboBox(window);
  list->setGeometry(8, 8, 337, 22);
  list->setMaxVisibleItems(8);
  auto* detect = new QCheckBox("auto detect COM Ports", window);
  detect->setGeometry(216, 32, 129, 17);
  detect->setLayoutDirection(Qt::RightToLeft);
  // Created and given its interval but not started here, so it adds no ticks.
  auto* timer = new QTimer(window);
  timer->setInterval(120);
  return window;
}

}  // namespace bench
