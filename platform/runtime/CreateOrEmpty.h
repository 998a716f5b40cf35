#pragma once
// The run-time's one way to create a file or empty an existing one, for the
// file streams and the block file layer. Needs <windows.h> before it.

// Creates the file, or empties it when it exists, through `create`, which
// calls CreateFile for the one path with the caller's access, sharing and
// attributes and the disposition it is given. A new file is tried first:
// emptying one that does not exist yet is a truncation all the same under
// Wine, after which ext4 writes the whole file out when it is closed. Any
// failure of that goes to the plain create-or-empty, whose result (and
// error code) stands. INVALID_HANDLE_VALUE, with the system's code as the
// last error, when the system refuses.
template <class CreateFn> HANDLE CreateOrEmpty(CreateFn create) {
    const HANDLE h = create(static_cast<DWORD>(CREATE_NEW));
    if (h != INVALID_HANDLE_VALUE)
        return h;
    return create(static_cast<DWORD>(CREATE_ALWAYS));
}
