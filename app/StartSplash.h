#pragma once
// The start-up wait of the main application: the about box shows as a splash for at least
// minimumMs and until the main window's first network map lets it close. A server connection
// that never brings a map would keep the program waiting for ever; after limitMs the splash goes
// anyway and the program runs while the connection keeps trying.
class TVmrAboutBox;

void runStartSplash(TVmrAboutBox *aboutBox, int minimumMs, int limitMs);
