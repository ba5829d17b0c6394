// --edit: the settings in the user's own editor, checked before anything
// is saved.
//
// First the run checks what the save will need (the file's lock can be
// had, its directory takes the save's new file, the save's access rule lets
// this user save it) and refuses as an update would, before anything is
// typed. It then copies the settings file as it stands into a directory of
// its own (mode 0700, a fresh name in $TMPDIR or /tmp, which nobody else
// may enter) below a comment block naming what each key takes for the
// model, and opens the copy in $VISUAL, else $EDITOR, else sensible-editor
// where it exists, else vi; a value with blanks or shell syntax runs as a
// shell command line with the file's name after it. No lock is held while
// the editor runs; a signal that would end the tool meanwhile goes to the
// editor, and once it has ended the tool keeps what it wrote and ends by
// that signal, saving nothing. When the editor ends with status 0 the copy
// is read again from that directory (editors often replace the file they
// save), and every line whose value is not the file's own is checked as an
// update checks its pairs; so are unknown keys, keys given twice, lines
// without "=" and lines too long to read whole. Findings are shown with
// their line numbers (the first 20), and the user chooses to edit again or
// to quit without saving. A copy that says what the file says is no change
// and writes nothing. A checked copy is saved under the lock, as an update
// saves, but only over the very file it was made from: when another program
// changed the file meanwhile nothing is saved and the user may edit again
// from what stands there now. The directory, and all the editor left in
// it, is removed on every way out, the signals that end the process
// included.
//
// Only this mode reads the environment: VISUAL, EDITOR, TMPDIR, and PATH
// to find the editor.
#ifndef OVPRINTCONF_TOOL_EDIT_H
#define OVPRINTCONF_TOOL_EDIT_H

namespace ov {

class Run;

// The exit status of an edit whose editor could not be started, or ended
// otherwise than with status 0: nothing was changed. Said by the tool, as
// the busy status is.
inline constexpr int kExitEditorFailed = 15;

// The handler of --edit. The run has read the capability file only and
// knows the settings file's path: the mode reads the settings file itself,
// once for each copy it makes.
int EditMode(Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_EDIT_H
