// --edit: the settings in the user's own editor, checked before anything
// is saved.
//
// The run copies the settings file as it stands into a private file (mode
// 0600, a fresh name in $TMPDIR or /tmp) below a comment block naming what
// each key takes for the model, and opens it in $VISUAL, else $EDITOR,
// else sensible-editor where it exists, else vi; a value with blanks or
// shell syntax runs as a shell command line with the file's name after
// it. No lock is held while the editor runs. When it ends with status 0
// the copy is read again by its name (editors often replace the file they
// save) with the settings reader, and every line whose value is not the
// file's own is checked as an update checks its pairs; so are unknown
// keys, keys given twice and lines without "=". Findings are shown with
// their line numbers, and the user chooses to edit again or to quit
// without saving. A copy that says what the file says is no change and
// writes nothing. A checked copy is saved under the lock, as an update
// saves, but only over the very file it was made from: when another
// program changed the file meanwhile nothing is saved and the user may
// edit again from what stands there now. The private copy is removed on
// every way out, the signals that end the process included.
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
