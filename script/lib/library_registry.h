// The registry of the script libraries: the one place that knows every
// library and its id. Whoever makes a script document registers them on its
// interpreter.
#pragma once

class CScriptDocument;
class IScriptScreen;

// The libraries that need no more than the document: choices (1), the
// message window (2), printing numbers (11), animation (13), flags (14),
// music (15), sound effects (16), H sound effects (17), voices (18),
// scripts (21), the backlog (22), the read-text record (24), configuration
// values (25), input (26), saves (27), waits (28) and the extended library
// (29), whose one object lives as long as the interpreter.
void RegisterScriptLibraries(CScriptDocument& doc);
// The libraries that act on the screen objects: shake (3), fonts (10), the
// mouse (12), sprites (19), the screen (20) and movies (23). The screen
// objects must outlive the interpreter's use of them.
void RegisterScreenLibraries(CScriptDocument& doc, IScriptScreen& screen);
