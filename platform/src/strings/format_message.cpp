// FormatMessageW for the system's own messages: a text of ours for each error
// number the device can meet. The texts carry no trailing line break, so that a
// caller can put one inside quotes or a sentence.
#include <windows.h>

#include <cstring>

namespace {

struct SystemMessage {
  DWORD id;
  const WCHAR* text;
};

constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, u"The operation succeeded."},
    {ERROR_INVALID_FUNCTION, u"The function is not valid here."},
    {ERROR_FILE_NOT_FOUND, u"The file cannot be found."},
    {ERROR_PATH_NOT_FOUND, u"The folder cannot be found."},
    {ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory for this."},
    {ERROR_INVALID_DATA, u"The data is not valid."},
    {ERROR_OUTOFMEMORY, u"The device is out of memory."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_FAULT, u"The device cannot write."},
    {ERROR_READ_FAULT, u"The device cannot read."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not working."},
    {ERROR_SHARING_VIOLATION, u"The file is in use by another program."},
    {ERROR_LOCK_VIOLATION, u"Part of the file is locked by another program."},
    {ERROR_HANDLE_EOF, u"The end of the file was reached."},
    {ERROR_NOT_SUPPORTED, u"This request is not supported."},
    {ERROR_FILE_EXISTS, u"The file already exists."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid."},
    {ERROR_TOO_MANY_SEMAPHORES, u"No more semaphores can be made."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_DISK_FULL, u"The storage is full."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not available on the device."},
    {ERROR_INSUFFICIENT_BUFFER, u"The buffer is too small for the data."},
    {ERROR_INVALID_NAME, u"The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, u"The module cannot be found."},
    {ERROR_PROC_NOT_FOUND, u"The entry point cannot be found in the module."},
    {ERROR_NEGATIVE_SEEK, u"The file position would lie before the start of the file."},
    {ERROR_DIR_NOT_EMPTY, u"The folder is not empty."},
    {ERROR_BAD_PATHNAME, u"The path is not valid."},
    {ERROR_ALREADY_EXISTS, u"It already exists."},
    {ERROR_BAD_EXE_FORMAT, u"The module is not a valid module for this device."},
    {ERROR_FILENAME_EXCED_RANGE, u"The file name or path is too long."},
    {ERROR_MORE_DATA, u"More data is available than fits."},
    {ERROR_NO_MORE_ITEMS, u"There are no more items."},
    {ERROR_TOO_MANY_POSTS, u"The semaphore cannot be released that far."},
    {ERROR_NOT_OWNER, u"The lock is not owned by the caller."},
    {ERROR_MR_MID_NOT_FOUND, u"There is no message text for this error number."},
    {ERROR_INVALID_ADDRESS, u"The address is not valid."},
    {ERROR_ARITHMETIC_OVERFLOW, u"The result is too large."},
    {ERROR_BADDB, u"The registry database is damaged."},
    {ERROR_BADKEY, u"The registry key is not valid."},
    {ERROR_CANTOPEN, u"The registry key cannot be opened."},
    {ERROR_CANTREAD, u"The registry key cannot be read."},
    {ERROR_CANTWRITE, u"The registry key cannot be written."},
    {ERROR_REGISTRY_CORRUPT, u"The registry is damaged."},
    {ERROR_REGISTRY_IO_FAILED, u"The registry could not be read or written."},
    {ERROR_KEY_DELETED, u"The registry key has been deleted."},
    {ERROR_DLL_INIT_FAILED, u"The module failed to start."},
    {ERROR_INVALID_WINDOW_HANDLE, u"The window handle is not valid."},
    {ERROR_INVALID_MENU_HANDLE, u"The menu handle is not valid."},
    {ERROR_CLASS_ALREADY_EXISTS, u"The window class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, u"The window class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, u"The window class still has windows."},
    {ERROR_INVALID_INDEX, u"The index is not valid."},
    {ERROR_CONTROL_ID_NOT_FOUND, u"There is no control with that identifier."},
    {ERROR_NOT_CHILD_WINDOW, u"The window is not a child window."},
    {ERROR_INVALID_THREAD_ID, u"The thread identifier is not valid."},
    {ERROR_TIMEOUT, u"The operation timed out."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The module holds no resources."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The module holds no resource of that type."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The module holds no resource of that name."},
};

const WCHAR* FindSystemMessage(DWORD id) {
  for (const SystemMessage& message : kSystemMessages)
    if (message.id == id) return message.text;
  return nullptr;
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, va_list* arguments) {
  // Only the system's table is offered; the inserts flag is accepted and has
  // nothing to do, since no system text holds inserts.
  if ((flags & ~static_cast<DWORD>(FORMAT_MESSAGE_IGNORE_INSERTS)) != FORMAT_MESSAGE_FROM_SYSTEM ||
      buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = FindSystemMessage(messageId);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  DWORD length = static_cast<DWORD>(wcslen(text));
  if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(buffer, text, (length + 1) * sizeof(WCHAR));
  return length;
}
