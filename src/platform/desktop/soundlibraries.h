#pragma once

namespace tockbell {

// libsndfile and libpulse, with their codecs and helpers a dozen libraries, are loaded at the
// first sound rather than with the program: a program that never plays one never maps them.
// True once both are loaded and every function the sound player calls is found; thread-safe.
// The player calls the libraries' functions by their usual names; those land here.
bool soundLibrariesLoaded();

} // namespace tockbell
