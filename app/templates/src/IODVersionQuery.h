#pragma once
// The controller form's query of the program versions the server offers,
// run on the GUI thread when a data connection has connected.

void queryIODVersions();
