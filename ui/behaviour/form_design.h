// The design of the window Form1, stated once for both views (Qt's TForm1 and Win32's, both named
// TForm1): its caption, client area and fonts, every control's place, text and font, the focus
// order, the dialogs' captions, and the rules that turn design values into a window on a screen
// (scaling to the measured font, centring, narrowing a label, the application title). Plain
// ints and UTF-8 texts; each view turns them into its own widgets.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace tarvelo::design {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;

  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0, height = 0;

  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0, y = 0;

  bool operator==(const Point&) const = default;
};

struct Font {
  int points = 0;
  bool bold = false;

  bool operator==(const Font&) const = default;
};

enum class Kind { label, box, password_box, button, progress_bar, memo };

struct Control {
  // The control's name, also its object name in the Qt view.
  std::string_view name;
  Kind kind;
  // In pixels of the design text height. A label takes its left and top and sizes itself to
  // its text; its width is the most the text may take.
  Rect place;
  // The caption or first text; a box's first text comes from the settings.
  std::string_view text;
  Font font;
  // Its place in the order Tab follows, from 1; 0 for a control that takes no focus.
  int focus = 0;
};

inline constexpr std::string_view kClassName = "TForm1";
inline constexpr std::string_view kInstanceName = "Form1";
inline constexpr std::string_view kCaption = "Tarvelo Cupons";
// Fixed: the operator cannot resize the window.
inline constexpr Size kClientArea{933, 534};

inline constexpr std::string_view kFontFamily = "Tahoma";
// The window font; every control uses it unless its entry below names another.
inline constexpr Font kWindowFont{8, false};
inline constexpr Font kLargeFont{12, false};
inline constexpr Font kTitleFont{14, true};
// The window font's text height at 96 dots per inch, which the design values were drawn for.
inline constexpr int kDesignTextHeight = 13;

// A label's font is condensed down to this percent of its normal width before it is made
// smaller: beyond it the letters grow hard to read, where a smaller size keeps their shapes.
inline constexpr int kNarrowestLabelPercent = 70;

// An edit box of the password kind shows this for each character.
inline constexpr char kPasswordCharacter = '*';
// The plain message's one button; the information and error boxes have the system's own.
inline constexpr std::string_view kMessageButton = "OK";
inline constexpr std::string_view kInformationCaption = "Vek-Moru";

inline constexpr Control kLabel6{"Label6",
                                 Kind::label,
                                 {207, 8, 678, 23},
                                 "Tarvelo Cupons - ArquivoMFD gerado na ECF - MenuFiscal 'Arq.MFD'",
                                 kTitleFont};
inline constexpr Control kLabel1{
    "Label1", Kind::label, {16, 14, 55, 13}, "IP Postgres", kWindowFont};
inline constexpr Control kEdtIp{"edt_ip", Kind::box, {16, 33, 169, 21}, "", kWindowFont, 3};
inline constexpr Control kLabel5{"Label5",
                                 Kind::label,
                                 {207, 37, 657, 23},
                                 "Copiar ArquivoMFD para mesma pasta desse Exe com nome: MFD.txt",
                                 kTitleFont};
inline constexpr Control kLabel2{"Label2", Kind::label, {16, 60, 30, 13}, "Senha", kWindowFont};
inline constexpr Control kEdtSenha{"edt_senha", Kind::password_box, {16, 79, 169, 21},
                                   "",          kWindowFont,        4};
inline constexpr Control kButton1{"Button1",           Kind::button, {359, 119, 170, 67},
                                  "conectar postgres", kWindowFont,  2};
inline constexpr Control kButton3{"Button3",     Kind::button, {535, 119, 170, 67},
                                  "Sincronizar", kWindowFont,  5};
inline constexpr Control kLabel4{
    "Label4", Kind::label, {16, 124, 132, 19}, "Codigo do Usuario", kLargeFont};
inline constexpr Control kLabel7{
    "Label7", Kind::label, {178, 124, 138, 19}, "Codigo da Empresa", kLargeFont};
inline constexpr Control kEdtUsuario{"edt_usuario", Kind::box, {16, 142, 65, 21}, "",
                                     kWindowFont,   6};
inline constexpr Control kEdtEmpresa{"edt_empresa", Kind::box, {178, 142, 121, 21}, "",
                                     kWindowFont,   7};
// Ends in one blank.
inline constexpr Control kLabel3{
    "Label3", Kind::label, {16, 184, 156, 19}, "Qt.Cupons Inseridos: ", kLargeFont};
// 31 blanks until a run writes its count.
inline constexpr Control kLCupons{
    "LCupons", Kind::label, {178, 184, 155, 19}, "                               ", kLargeFont};
static_assert(kLCupons.text.size() == 31);
inline constexpr Control kBarra{"barra", Kind::progress_bar, {8, 209, 915, 48}, "", kWindowFont};
inline constexpr Control kMemo1{"Memo1", Kind::memo, {8, 263, 915, 263}, "", kWindowFont, 1};

// Top to bottom, the order the views create them in.
inline constexpr std::array<Control, 16> kControls = {
    kLabel6, kLabel1, kEdtIp,      kLabel5,     kLabel2, kEdtSenha, kButton1, kButton3,
    kLabel4, kLabel7, kEdtUsuario, kEdtEmpresa, kLabel3, kLCupons,  kBarra,   kMemo1};

// The controls that take the focus, in the order Tab follows.
std::vector<Control> focus_order();

// A design length scaled by measured_text_height / kDesignTextHeight, rounded; unchanged at the
// design height.
int scaled(int length, int measured_text_height);
Rect scaled(const Rect& place, int measured_text_height);

// A window centred on an area (for Form1 the desktop, the rectangle spanning all screens; for
// the plain message a monitor's work area), halvings truncated, and moved right or down onto the
// area where it would start left of or above it.
Point centred_position(const Rect& desktop, const Size& window);

// A label's font: percent of its normal width, and its size.
struct LabelFont {
  int percent = 100;
  double points = 0;

  bool operator==(const LabelFont&) const = default;
};

// The font of a label whose text, `text_width` wide in its design font of `points`, is wider
// than `width`: condensed to the width, down to kNarrowestLabelPercent, then at that width half
// a point smaller at a time, down to one point; the first that `width_at` measures within the
// width, else the smallest. REQUIRES: text_width > width > 0.
LabelFont narrowed_label_font(double points, int text_width, int width,
                              const std::function<int(const LabelFont&)>& width_at);

// The application title, the caption of the plain message and of the error box: the
// executable's file name (without folder) cut before its first full stop, every character after
// the first in lower case ("TarveloMFD.exe" gives "Tarvelomfd", "Abc.Def.exe" "Abc"). Text is a
// string of UTF-16 code units, as both toolkits hold names; `lower_case` gives its argument in
// lower case as the toolkit does.
template <typename Text, typename LowerCase>
Text application_title(const Text& executable_file_name, LowerCase lower_case) {
  const Text stem = executable_file_name.substr(0, executable_file_name.find('.'));
  if (stem.size() <= 1) return stem;
  return stem.substr(0, 1) + lower_case(stem.substr(1));
}

}  // namespace tarvelo::design
