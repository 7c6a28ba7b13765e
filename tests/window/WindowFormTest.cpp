// SPDX-License-Identifier: GPL-3.0-or-later
// The window against its table: kinds, parents, geometry, captions, initial states, tab
// order, stacking of the shared button place, fonts, and the status line.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QAccessible>
#include <QCheckBox>
#include <QScrollBar>
#include <QStyleFactory>
#include <memory>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "Version.h"
#include "settings/PortChoice.h"
#include "qt/TForm1.h"

namespace {

// Compares the freshly built window with tables of expected values, then puts it into different
// states and looks at what can be seen and reached. Most state changes copy the session's state,
// alter a few fields and hand the copy to Render, as here with the status text, so no phone or
// port is needed. Controls are found by object name, which ties the tables to the window. Places
// are fixed in pixels, but text widths are measured with each control's own font, so the tests do
// not depend on which fonts are installed.
void ShowStatus(TForm1& form, const std::string& text) {
  session::WindowState state = form.Session().State();
  state.status = text;
  form.Render(state);
}

// No control has a negative width, so -1 can mark the labels whose width has to be measured.
constexpr int kSizedToText = -1;

// The expected state of one control right after construction, before FormCreate has run.
struct ControlRow {
  const char* name;
  const char* kind;
  // The parent's object name. The geometry is relative to this parent: lblWhite at x 296 in
  // BoxContrast, itself at x 8, stands at 304 in the window.
  const char* parent;
  QRect geometry;  // width kSizedToText: the label's text width
  QString caption;
  // Whether the control would appear once the window is shown, which is not the same as being
  // visible now.
  bool shown;
  bool enabled;
  bool tabStop;
};

// Push buttons and the check box are both caught by QAbstractButton. The slider and the port list
// have no caption and give an empty string, as their rows expect.
QString Caption(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
  return QString();
}

// Three buttons share the rectangle 8, 56, 337, 41, and only the start button is shown at first;
// the other two cover it later.
const std::vector<ControlRow>& ControlTable() {
  static const std::vector<ControlRow> rows = {
      {"lblStatus", "QLabel", "Form1", {8, 192, kSizedToText, 16}, "", true, true, false},
      {"cmdStartBoot", "QPushButton", "Form1", {8, 56, 337, 41}, "start service mode", true, true, true},
      {"cmdStop", "QPushButton", "Form1", {8, 56, 337, 41}, "cancel", false, true, true},
      {"cmdExitServicemode", "QPushButton", "Form1", {8, 56, 337, 41}, "exit servicemode", false, true, true},
      {"BoxContrast", "QGroupBox", "Form1", {8, 104, 337, 81}, "contrast", true, true, false},
      {"lblBlackBlue", "QLabel", "BoxContrast", {8, 30, kSizedToText, 13}, "blue", true, true, false},
      {"lblWhite", "QLabel", "BoxContrast", {296, 30, kSizedToText, 13}, "white", true, true, false},
      {"lblContrast", "QLabel", "BoxContrast", {8, 56, kSizedToText, 13}, "contrast: 0x00", true, true, false},
      {"selContrast", "QSlider", "BoxContrast", {34, 24, 263, 25}, "", true, false, true},
      {"cmdReset", "QPushButton", "BoxContrast", {224, 56, 49, 17}, "reset", false, true, true},
      {"cmdSave", "QPushButton", "BoxContrast", {280, 56, 49, 17}, "save", false, true, true},
      {"cmbCOMPort", "QComboBox", "Form1", {8, 8, 337, 22}, "", true, true, true},
      {"chkAutoDetect", "QCheckBox", "Form1", {216, 32, 129, 17}, "auto detect COM Ports", true, true, true},
  };
  return rows;
}

class WindowForm : public ::testing::Test {
 protected:
  // Each test gets a new window. It stays unshown until the test calls show(), which is needed for
  // focus and visible regions.
  TForm1 form;
  // Gives null for an unknown name, so the table test checks the result before using it.
  QWidget* Control(const char* name) { return form.findChild<QWidget*>(name); }
};

TEST_F(WindowForm, EveryControlMatchesTheTable) {
  for (const ControlRow& row : ControlTable()) {
    SCOPED_TRACE(row.name);
    QWidget* w = Control(row.name);
    ASSERT_NE(w, nullptr);
    // inherits() also accepts a subclass, so a control may be a special kind of the class in the
    // table.
    EXPECT_TRUE(w->inherits(row.kind)) << w->metaObject()->className();
    EXPECT_EQ(w->parentWidget()->objectName(), row.parent);
    QRect expected = row.geometry;
    if (expected.width() == kSizedToText)
      expected.setWidth(w->fontMetrics().horizontalAdvance(row.caption));
    // A wide font may need more than 129 pixels. The right edge stays and the left one moves: with
    // 216 and 129 the right edge is 344, so a hint of 150 gives left 345 - 150 = 195, which is
    // again 150 wide.
    if (w == form.chkAutoDetect && w->sizeHint().width() > expected.width())
      expected.setLeft(expected.right() + 1 - w->sizeHint().width());  // caption kept whole
    EXPECT_EQ(w->geometry(), expected);
    EXPECT_EQ(Caption(w), row.caption);
    // isVisible() would be false for everything here, as the window is not shown. isHidden() tells
    // whether the control itself is hidden.
    EXPECT_EQ(!w->isHidden(), row.shown);
    EXPECT_EQ(w->isEnabled(), row.enabled);
    // The focus policy is a set of bits; only the one for the Tab key matters here, not focus by
    // mouse.
    EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, row.tabStop);
  }
}

TEST_F(WindowForm, MembersAreTheNamedControls) {
  const std::vector<std::pair<QWidget*, const char*>> members = {
      {form.lblStatus, "lblStatus"},       {form.cmdStartBoot, "cmdStartBoot"},
      {form.cmdStop, "cmdStop"},           {form.cmdExitServicemode, "cmdExitServicemode"},
      {form.BoxContrast, "BoxContrast"},   {form.lblBlackBlue, "lblBlackBlue"},
      {form.lblWhite, "lblWhite"},         {form.lblContrast, "lblContrast"},
      {form.selContrast, "selContrast"},   {form.cmdReset, "cmdReset"},
      {form.cmdSave, "cmdSave"},           {form.cmbCOMPort, "cmbCOMPort"},
      {form.chkAutoDetect, "chkAutoDetect"}};
  // Guards against a member that points to one control while the name says another; other tests
  // use both ways to reach a control.
  for (const auto& [member, name] : members) EXPECT_EQ(member, Control(name)) << name;
  // The timer is no widget, so Control() cannot find it and it is looked up by its own type.
  EXPECT_EQ(form.SetContrastTimer, form.findChild<QTimer*>("SetContrastTimer"));
}

TEST_F(WindowForm, TabOrderFollowsTheTableWithTheBoxInItsPlace) {
  // The covers sit between the start button and the box; hidden, they keep their place.
  std::vector<QString> chain;
  QWidget* w = form.cmdStartBoot;
  do {
    // The chain also runs through labels and the group box, which Tab never stops at; they are
    // left out. The two covers are taken in whatever their focus policy.
    if (w->focusPolicy() & Qt::TabFocus || w == form.cmdStop || w == form.cmdExitServicemode)
      chain.push_back(w->objectName());
    // The focus chain is a ring, so the walk ends when it is back at the start button.
    w = w->nextInFocusChain();
  } while (w != form.cmdStartBoot);
  EXPECT_EQ(chain, (std::vector<QString>{"cmdStartBoot", "cmdStop", "cmdExitServicemode",
                                         "selContrast", "cmdReset", "cmdSave", "cmbCOMPort",
                                         "chkAutoDetect"}));
}

// The keyboard reaches only what can be used: hidden and disabled controls are passed
// over, and a covered start button is not reachable at all.
TEST_F(WindowForm, TabWalksOverWhatCanBeReached) {
  struct Case {
    const char* what;
    bool stopShown, exitShown, inService;
    // The controls in the order Tab must reach them; the first one is also where the walk begins.
    std::vector<QString> walk;
  };
  const std::vector<Case> cases = {
      {"idle", false, false, false, {"cmdStartBoot", "cmbCOMPort", "chkAutoDetect"}},
      {"waiting for the phone", true, false, false, {"cmdStop", "cmbCOMPort", "chkAutoDetect"}},
      {"in service mode", false, true, true,
       {"cmdExitServicemode", "selContrast", "cmdReset", "cmdSave", "cmbCOMPort", "chkAutoDetect"}},
  };
  form.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session::WindowState state = form.Session().State();
    state.stopShown = c.stopShown;
    state.exitShown = c.exitShown;
    // The start button can be reached only while neither cover is shown. Render takes this as a
    // separate field, so the test has to keep it in step.
    state.startReachable = !c.stopShown && !c.exitShown;
    // The slider and its two buttons become usable together, so one flag drives all three.
    state.sliderEnabled = state.resetShown = state.saveShown = c.inService;
    form.Render(state);
    // Focus is placed after Render, because the control may have been hidden or disabled in the
    // case before.
    Control(c.walk.front().toLatin1().constData())->setFocus();
    std::vector<QString> walk;
    // One step more than the list is long, to see that Tab comes back to the first control and
    // gets stuck nowhere.
    for (std::size_t i = 0; i < c.walk.size() + 1; ++i) {
      // Asks this window for its focus widget, which works even if the platform has not made the
      // window active.
      walk.push_back(form.focusWidget()->objectName());
      QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
    }
    std::vector<QString> expected = c.walk;
    expected.push_back(c.walk.front());  // and round again
    EXPECT_EQ(walk, expected);
  }
}

TEST_F(WindowForm, ACoverTakesTheFocusFromTheStartButtonAndGivesItBack) {
  form.show();
  form.cmdStartBoot->setFocus();
  // Changes only the three fields that govern the shared place and leaves the rest of the
  // session's state as it is.
  const auto cover = [this](bool stop, bool exit) {
    session::WindowState state = form.Session().State();
    state.stopShown = stop;
    state.exitShown = exit;
    state.startReachable = !stop && !exit;
    form.Render(state);
  };
  cover(true, false);
  // The focus must land on the cover; left on the start button, the keyboard would act on
  // something the user cannot see.
  EXPECT_EQ(form.focusWidget(), form.cmdStop);
  EXPECT_EQ(form.cmdStartBoot->focusPolicy(), Qt::NoFocus);
  cover(false, true);
  // Going straight from one cover to the other must not open a gap in which the start button takes
  // the focus.
  EXPECT_EQ(form.cmdStartBoot->focusPolicy(), Qt::NoFocus);
  cover(false, false);
  EXPECT_EQ(form.cmdStartBoot->focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(form.cmdStartBoot->isEnabled());  // covered, never disabled
}

TEST_F(WindowForm, TheTopmostShownButtonTakesTheSharedPlace) {
  struct Case {
    bool stopShown, exitShown;
    const char* seen;
  };
  // The last row shows both covers at once: cmdExitServicemode lies above cmdStop, and both lie
  // above the start button.
  const Case cases[] = {{false, false, "cmdStartBoot"},
                        {true, false, "cmdStop"},
                        {false, true, "cmdExitServicemode"},
                        {true, true, "cmdExitServicemode"}};
  const QPoint centre = QRect(8, 56, 337, 41).center();
  for (const Case& c : cases) {
    // Sets the buttons directly and not through Render, since only their stacking order is under
    // test.
    form.cmdStop->setVisible(c.stopShown);
    form.cmdExitServicemode->setVisible(c.exitShown);
    // childAt() passes over hidden children and returns the topmost one at the point, which is the
    // one a mouse click would hit.
    EXPECT_EQ(form.childAt(centre)->objectName(), c.seen) << c.stopShown << c.exitShown;
  }
}

// The window shows what the session's state says, and nothing else decides it.
TEST_F(WindowForm, RendersTheLargeButtonPlaceFromTheState) {
  struct Case {
    bool stopShown, exitShown, reachable;
  };
  // The last row has no cover and still an unreachable start button. It shows that the focus
  // policy follows startReachable and is not worked out from the covers.
  const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false},
                        {false, false, false}};
  for (const Case& c : cases) {
    session::WindowState state = form.Session().State();
    state.stopShown = c.stopShown;
    state.exitShown = c.exitShown;
    state.startReachable = c.reachable;
    form.Render(state);
    EXPECT_EQ(form.cmdStop->isHidden(), !c.stopShown);
    EXPECT_EQ(form.cmdExitServicemode->isHidden(), !c.exitShown);
    EXPECT_EQ(form.cmdStartBoot->focusPolicy() != Qt::NoFocus, c.reachable)
        << c.stopShown << c.exitShown << c.reachable;
  }
}

TEST_F(WindowForm, WindowFrame) {
  EXPECT_EQ(form.windowTitle(), QString("Phone Contrast ") + PHONE_CONTRAST_VERSION);
  // The line above would also hold for an empty or odd version text; this one asks for digits, a
  // dot and digits after the name.
  EXPECT_TRUE(form.windowTitle().contains(QRegularExpression(R"(^Phone Contrast \d+\.\d+)")));
  EXPECT_FALSE(form.windowIcon().isNull());
  EXPECT_TRUE(form.isWindow());
  EXPECT_EQ(form.size(), QSize(353, 216));
  // Smallest and largest size are the same, so the user cannot resize the window and the fixed
  // places stay right.
  EXPECT_EQ(form.minimumSize(), QSize(353, 216));
  EXPECT_EQ(form.maximumSize(), QSize(353, 216));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The window's background has the colour of the buttons, so both look like one surface.
  EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
}

TEST_F(WindowForm, Fonts) {
  // This is the family asked for, not the one the system found in its place, so the test passes
  // where the font is missing.
  EXPECT_EQ(form.font().families().value(0), "MS Sans Serif");
  // A size in pixels keeps the text in step with the fixed geometry; a size in points would grow
  // with the screen's resolution, and pixelSize() would then give -1.
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(form.font().weight(), QFont::Normal);
  EXPECT_FALSE(form.font().italic());
  // The members have different pointer types, so each is cast to QWidget* to form one list.
  for (QWidget* w : {static_cast<QWidget*>(form.cmdStartBoot), static_cast<QWidget*>(form.lblContrast),
                     static_cast<QWidget*>(form.cmbCOMPort), static_cast<QWidget*>(form.chkAutoDetect)})
    EXPECT_EQ(w->font().pixelSize(), 11) << w->objectName().toStdString();
  EXPECT_EQ(form.lblStatus->font().families().value(0), "MS Sans Serif");
  // The status line alone has the larger font, which is why its label is 16 pixels high and not
  // 13.
  EXPECT_EQ(form.lblStatus->font().pixelSize(), 13);
  EXPECT_EQ(form.lblStatus->font().weight(), QFont::Normal);
}

TEST_F(WindowForm, SliderPortListCheckBoxAndTimerStartAsTheTableSays) {
  QSlider& slider = *form.selContrast;
  EXPECT_EQ(slider.orientation(), Qt::Horizontal);
  EXPECT_EQ(slider.minimum(), 0);
  // 127 is 0x7F, the highest value the contrast label can show.
  EXPECT_EQ(slider.maximum(), 127);
  EXPECT_EQ(slider.value(), 0);
  EXPECT_EQ(slider.tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(slider.tickInterval(), 8);
  EXPECT_EQ(slider.singleStep(), 1);
  EXPECT_EQ(slider.pageStep(), 2);

  QComboBox& ports = *form.cmbCOMPort;
  EXPECT_FALSE(ports.isEditable());
  EXPECT_EQ(ports.maxVisibleItems(), 8);
  // The list is empty until FormCreate fills it, so a window that was only built offers no port.
  EXPECT_EQ(ports.count(), 0);
  EXPECT_EQ(ports.currentText(), "");
  ports.addItems({"COM3", "COM12", "COM1"});
  // Sorting would give COM1, COM12, COM3 and break whatever counts on an entry's index.
  EXPECT_EQ(ports.itemText(0), "COM3");  // kept in the order added, not sorted
  EXPECT_EQ(ports.itemText(2), "COM1");

  EXPECT_FALSE(form.chkAutoDetect->isChecked());
  QStyleOptionButton option;
  // Copies the control's rectangle and layout direction, from which the style works out where the
  // box and the caption lie.
  option.initFrom(form.chkAutoDetect);
  const QRect box =
      form.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, form.chkAutoDetect);
  const QRect caption =
      form.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, form.chkAutoDetect);
  EXPECT_LT(caption.left(), box.left());  // the caption stands left of the box
  EXPECT_GE(form.chkAutoDetect->width(), form.chkAutoDetect->sizeHint().width());  // whole

  // In milliseconds, so while the timer runs it ticks about eight times a second.
  EXPECT_EQ(form.SetContrastTimer->interval(), 120);
  // It must not run yet: there is no phone to send a contrast to.
  EXPECT_FALSE(form.SetContrastTimer->isActive());
  EXPECT_FALSE(form.SetContrastTimer->isSingleShot());
}

// Labels size themselves to their text on one line; captions are plain text.
TEST_F(WindowForm, SetCaptionSizesTheLabelToItsText) {
  // The empty text must shrink the label to width 0. The one with tags would come out bold if the
  // label took it as rich text, and its measured width would no longer fit.
  const QString cases[] = {"", "blue", "contrast: 0x7F", "<b>not bold</b>", "a & b"};
  for (const QString& text : cases) {
    SetCaption(form.lblWhite, text);
    EXPECT_EQ(form.lblWhite->text(), text);
    // Only the width follows the text; the place and the height of 13 stay as built.
    EXPECT_EQ(form.lblWhite->geometry(),
              QRect(296, 30, form.lblWhite->fontMetrics().horizontalAdvance(text), 13))
        << text.toStdString();
  }
}

TEST_F(WindowForm, StatusLineKeepsOneLineAndIsCutAtTheWindowEdge) {
  // The visible region of a window that is not shown is empty, so the check of the cut edge needs
  // it shown.
  form.show();
  ShowStatus(form, "Servicemode ready (C35i)");
  EXPECT_EQ(form.lblStatus->text(), "Servicemode ready (C35i)");
  EXPECT_EQ(form.lblStatus->width(),
            form.lblStatus->fontMetrics().horizontalAdvance("Servicemode ready (C35i)"));

  // Three times the text is far wider than the 353 pixels of the window.
  const QString longText = QString("boot loaded, reseting phone and wait for boot... ").repeated(3);
  ShowStatus(form, longText.toStdString());
  // The label itself keeps its full width and runs past the window; it is the window that cuts it
  // off, not a shortened text.
  EXPECT_GT(form.lblStatus->geometry().right(), form.width());
  EXPECT_EQ(form.lblStatus->height(), 16);
  EXPECT_FALSE(form.lblStatus->wordWrap());
  // The region is counted from the label's own left edge: 353 - 1 - 8 = 344 is the last column
  // inside the window.
  EXPECT_EQ(form.lblStatus->visibleRegion().boundingRect().right(),
            form.width() - 1 - form.lblStatus->x());

  ShowStatus(form, "");
  EXPECT_EQ(form.lblStatus->text(), "");
  EXPECT_EQ(form.lblStatus->width(), 0);
}

}  // namespace

namespace {

// What a screen reader hears for each control, through Qt's accessibility interface.
TEST_F(WindowForm, EveryControlHasAnAccessibleName) {
  // The status label, the slider and the port list have no caption at the start, so the names
  // "status", "contrast" and "COM port" have to be set on them. For the other controls the name is
  // the same as the caption.
  const struct {
    const char* control;
    const char* name;
    QAccessible::Role role;
  } cases[] = {
      {"lblStatus", "status", QAccessible::StaticText},
      {"cmdStartBoot", "start service mode", QAccessible::Button},
      {"cmdStop", "cancel", QAccessible::Button},
      {"cmdExitServicemode", "exit servicemode", QAccessible::Button},
      {"BoxContrast", "contrast", QAccessible::Grouping},
      {"lblBlackBlue", "blue", QAccessible::StaticText},
      {"lblWhite", "white", QAccessible::StaticText},
      {"lblContrast", "contrast: 0x00", QAccessible::StaticText},
      {"selContrast", "contrast", QAccessible::Slider},
      {"cmdReset", "reset", QAccessible::Button},
      {"cmdSave", "save", QAccessible::Button},
      {"cmbCOMPort", "COM port", QAccessible::ComboBox},
      {"chkAutoDetect", "auto detect COM Ports", QAccessible::CheckBox},
  };
  for (const auto& c : cases) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Control(c.control));
    ASSERT_NE(control, nullptr) << c.control;
    EXPECT_EQ(control->text(QAccessible::Name), c.name) << c.control;
    EXPECT_EQ(control->role(), c.role) << c.control;
  }
}

// Opened, the port list shows 8 rows of 16 px and a scroll bar, whichever style draws it
// (Fusion would otherwise open a menu as tall as the screen).
TEST_F(WindowForm, PortListOpensEightRowsUnderEveryStyle) {
  for (const char* styleName : {"Fusion", "Windows"}) {
    SCOPED_TRACE(styleName);
    QStyle* style = QStyleFactory::create(styleName);
    ASSERT_NE(style, nullptr);
    QApplication::setStyle(style);  // the application takes it
    // Built after the style is set, so that every part of it, the list included, is made under
    // that style.
    TForm1 window;
    // More entries than the eight visible rows, or there would be no need for a scroll bar.
    for (const std::string& entry : settings::PlainPortList())
      window.cmbCOMPort->addItem(QString::fromStdString(entry));
    window.show();
    window.cmbCOMPort->showPopup();
    QAbstractItemView* list = window.cmbCOMPort->view();
    // The list may take a moment to appear, so this waits for it, up to five seconds, before
    // anything is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
    EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).height(), 16);
    // Eight rows of 16 make 128; anything from 120 to 136 passes, as a style's frame may take or
    // add a few pixels.
    EXPECT_NEAR(list->viewport()->height(), 8 * 16, 8);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    window.cmbCOMPort->hidePopup();
  }
}

// At any scale the captions still fit their controls: nothing is clipped.
TEST_F(WindowForm, CaptionsFitTheirControls) {
  form.show();
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    const QString name = button->objectName();
    // The caption must be narrower than the button, not just as wide, so that some room is left
    // beside it.
    EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << name.toStdString();
    EXPECT_LE(button->fontMetrics().height(), button->height()) << name.toStdString();
  }
  // Holds because the check box is widened to the left when its caption needs more than 129
  // pixels.
  EXPECT_LE(form.chkAutoDetect->sizeHint().width(), form.chkAutoDetect->width());
  for (QLabel* label : form.findChildren<QLabel*>()) {
    const QRect inParent = label->geometry();
    EXPECT_LE(inParent.right(), label->parentWidget()->width()) << label->objectName().toStdString();
    // Three pixels of leeway: a label 13 high may have a font whose line height is up to 16, since
    // that height counts space above and below the letters.
    EXPECT_LE(label->fontMetrics().height(), label->height() + 3) << label->objectName().toStdString();
  }
}

}  // namespace
