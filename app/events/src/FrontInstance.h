#pragma once
// Whether this program instance owns the link and stands in front of the
// other instances. False until the link's first check sets it; until then an
// arriving medium only shows its page.

extern bool FrontInstance;
