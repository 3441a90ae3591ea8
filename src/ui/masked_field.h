#pragma once
// A field whose text is masked on screen. Its accessible object is always a
// password text with only its caption as name, whether or not the text is
// shown in clear for a moment (see accessibility.h).

#include <QLineEdit>

namespace ui {

class MaskedField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

} // namespace ui
