#pragma once
// Opens the cloud upload window on the page that fits the upload state.
// userRequest: asked for by the user (the window also opens in the cases the
// user chose to be left alone); the second flag is passed on unchanged.
// Built with the cloud upload.

void ShowOndrelWelcome(bool userRequest, bool second);
