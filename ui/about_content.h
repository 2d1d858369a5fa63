// What the About window says and where its links lead. The project's only site of its own is
// the documentation installed with it; it has no mail address, so the mail link opens a new
// message with the subject filled in and no recipient.
#pragma once

#include "ui/about_install.h"

namespace about {

inline constexpr char kCaption[] = "About the Quivvel";
inline constexpr char kTitle[] = "The Quivvel";
inline constexpr char kCreatedBy[] = "Created by";
inline constexpr char kMaker[] = "The Quivvel Team";
inline constexpr char kMakerUrl[] = "file://" QUIVVEL_INSTALL_DOCDIR "/README.md";
inline constexpr char kMakerHint[] = "Go to the Site!";
inline constexpr char kInspiredBy[] = "Inspired by my Chaotic Life";
inline constexpr char kCopyright[] = "Copyright (c) 2026";
inline constexpr char kAuthor[] = "The Quivvel developers";
inline constexpr char kAuthorUrl[] = "mailto:?subject=Quivvel";
inline constexpr char kAuthorHint[] = "Mail the Creator!";
inline constexpr char kCredit[] = "Rendering core (c) 2026 The Quivvel developers";
inline constexpr char kMoreInfo[] =
    "For more info on the Lorenz Attractor and many other things go to";
inline constexpr char kFractalsUrl[] = "https://en.wikipedia.org/wiki/Fractal";
inline constexpr char kFractalsHint[] = "A great site about fractals etc.";

inline constexpr char kTextCopyright[] = "Copyright (c) 2026";
inline constexpr char kTextAuthor[] = "The Quivvel developers";
inline constexpr char kSource[] = "Source:";
inline constexpr char kLorenzUrl[] = "https://en.wikipedia.org/wiki/Lorenz_system";

inline constexpr char kLicencePlaceholder[] = "[gnu]";

// The explanation on "The Lorenz Attractor" page, one entry per line of the memo.
inline constexpr const char* kAttractorText[] = {
    "The Lorenz attractor was first found in a simplified model of convection in the "
    "atmosphere, which the meteorologist Edward Lorenz studied around 1963.",
    "Equations of the same form also arise in simple models of lasers, dynamos, certain "
    "chemical reactions and a leaking water wheel.",
    "",
    "The model consists of three differential equations:",
    "    dx/dt = a(y - x)",
    "    dy/dt = x(b - z) - y",
    "    dz/dt = xy - cz",
    "",
    "Two commonly used sets of parameters are a = 10, b = 28, c = 8/3 and a = 28, b = 46.92, "
    "c = 4.",
    "The parameter a is called the Prandtl number and b the Rayleigh number, while c depends on "
    "the proportions of the convection cell.",
    "",
    "The system is chaotic: its trajectory never settles into a limit cycle and never comes to "
    "a steady state, yet it stays within the two wings of the attractor.",
    "It circles one wing a few times, then switches to the other, in a pattern that never "
    "repeats.",
    "Two starting points that are almost the same soon follow entirely different paths, so the "
    "system is highly sensitive to its initial conditions.",
    "This is why Lorenz concluded that weather cannot be forecast far ahead, and the effect has "
    "become known as the butterfly effect.",
    "It is one of the best known examples of a strange attractor.",
};

}  // namespace about
