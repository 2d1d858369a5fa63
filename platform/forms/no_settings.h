// The program keeps no settings, but Qt's file and colour dialogs read and write a settings
// file of their own ("QtProject"). Pointing every settings path at a place that can be neither
// read nor written keeps them from reading old custom colours or leaving a file behind.
#pragma once

namespace forms {

// Call before the first dialog is made.
void KeepSettingsAway();

}  // namespace forms
