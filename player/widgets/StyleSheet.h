// The "Rorurize" look: a Qt style sheet carried as a resource.
#pragma once

class QApplication;
class QImage;

namespace corvane {

// Registers the program's resources (style sheet, control artwork); safe to repeat.
void InitResources();

// The control bar's artwork ":/skin/<name>.png".
QImage skin(const char* name);

// Applies it to every window; false (and the default look) when it cannot be read.
bool ApplyRorurize(QApplication& application);

}  // namespace corvane
