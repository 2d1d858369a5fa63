/*
 * Lends the remembered name and type index to the application's dialogs, which update them in
 * place.
 */
#include "forms/save_dialog.h"

#include "forms/application.h"

namespace forms {

bool TSaveDialog::Execute() {
    return App().Dialogs().ExecuteSave(FileName, FilterIndex, Filter);
}

}  // namespace forms
