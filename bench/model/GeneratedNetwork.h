#pragma once

#include "model/Doc.h"

// A 1000 x 1000 grid cut into 5 x 5 blocks; about half the blocks hold one node of a kind,
// orientation and length drawn from a fixed seed, so every run measures the same network.
// Nodes never overlap and most of their open sides lead nowhere, which gives the error check
// plenty to report.
void BuildGeneratedNetwork(CDoc& doc, int targetNodes = 20000);
