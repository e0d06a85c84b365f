// SPDX-License-Identifier: GPL-3.0-or-later
// A file dropped as the shell drops one: an OLE drag of CF_HDROP data, let go over a point of
// the screen as soon as the window there accepts it.
#include "guidriver.h"

#include <ole2.h>
#include <shlobj.h>

#include <algorithm>

namespace guidriver {

namespace {

// Offers one path in one form, CF_HDROP in global memory, to the window that the drag reaches. The
// object belongs to dropFile's stack frame, so the count starts at 1 and Release deletes nothing
// at zero.
class FileData : public IDataObject {
public:
    explicit FileData(const std::wstring& path) : m_path(path) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }   // lives on the stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // DROPFILES, then the wide names, each ended by a NUL, and a NUL after the last.
        const SIZE_T size = sizeof(DROPFILES) + (m_path.size() + 2) * sizeof(wchar_t);
        // For C:\a.bat, 8 characters, the size is 20 + 10 * 2 = 40 bytes. Zeroed memory supplies
        // both closing NULs and the fields not set below.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!memory)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // The names' distance from the start of the block, the same place that drop + 1 points to.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::copy(m_path.begin(), m_path.end(), reinterpret_cast<wchar_t*>(drop + 1));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object the receiver frees the block itself, so each successful call has
        // to hand out a new one.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // tymed is a set of bits: a caller may accept several kinds of storage, and global memory
        // need just be among them.
        return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::wstring m_path;
    ULONG m_refs = 1;
};

// Lets go once the window below has accepted the drag, or gives up after a bounded number of
// the drag loop's turns.
class Source : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDropSource) {
            *out = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    // Acceptance is looked at first, so it wins over Escape and the turn limit. Turns 1 to 400 go
    // on and the 401st cancels, which keeps a window that never accepts from holding the drag for
    // good. The key state is ignored, as dropFile presses no mouse button.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override
    {
        if (m_accepted)
            return DRAGDROP_S_DROP;
        return escape || ++m_turns > 400 ? DRAGDROP_S_CANCEL : S_OK;
    }
    // Once an effect other than none was seen the flag stays set, and the next QueryContinueDrag
    // lets go.
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        m_accepted = m_accepted || effect != DROPEFFECT_NONE;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    ULONG m_refs = 1;
    int m_turns = 0;
    bool m_accepted = false;
};

} // namespace

bool dropFile(const std::wstring& path, int x, int y)
{
    if (FAILED(OleInitialize(nullptr)))
        return false;
    // The drag looks for its target under the cursor, so the cursor has to be in place before
    // DoDragDrop starts.
    SetCursorPos(x, y);
    FileData data(path);
    Source source;
    DWORD effect = DROPEFFECT_NONE;
    // Does not return until the drag has ended, so both stack objects outlive it.
    const HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
    OleUninitialize();
    // A drop can still end with no effect when the target turns it down at the last moment, so
    // both results are checked.
    return result == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE;
}

} // namespace guidriver
