#pragma once
// The offline-disc state of the studies in the navigator. Built with the
// offline studies.

// The disc number and state of every study of the patient tree that lies on
// an offline disc.
void queryIODOfflineDiscs();
