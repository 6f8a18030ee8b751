/*
 * Leaves the play field untouched: the per-frame update does nothing.
 */
#include "playfield/autoplay.h"

void Autoplay::update() {}
