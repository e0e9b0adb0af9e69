/*
 * Keeps one list of GL functions and builds a struct of function pointers from it, so a function
 * is declared and loaded from a single row. The list is a macro that takes another macro and
 * applies it to each row: the struct applies one that declares a null pointer, and Load applies
 * one that looks the address up. The order of use is fixed: make a GL context current, call Load,
 * check its result, then call through the members. Until Load has run the members are null, and
 * calling one is undefined behaviour.
 */
#pragma once
// The OpenGL entry points the renderer uses, loaded from the current context through
// SDL_GL_GetProcAddress. Only functions that exist in both GL 3.3 core and GLES 3.0 are listed,
// so one renderer serves desktops and phones. Call them as gl.Clear(...).

#include <GL/glcorearb.h>

#include <string>

namespace engine {

// Each row passes X a pointer type from glcorearb.h, the member name without the gl prefix, and
// the exact symbol to look up. The three must name the same function: Load casts the address to
// the type unchecked, so a wrong type compiles and then calls with the wrong signature. A new
// function needs just its row here; row order decides only the order of the members and of the
// missing names. Every row but the last ends in a backslash, since the macro is one logical line.
// glPolygonMode, for example, has no place here, as GLES 3.0 lacks it.
#define ZORVIK_GL_FUNCTIONS(X)                                                                                         \
    X(PFNGLGETSTRINGPROC, GetString, glGetString)                                                                      \
    X(PFNGLGETERRORPROC, GetError, glGetError)                                                                         \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                                                \
    X(PFNGLVIEWPORTPROC, Viewport, glViewport)                                                                         \
    X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                                                   \
    X(PFNGLCLEARSTENCILPROC, ClearStencil, glClearStencil)                                                             \
    X(PFNGLCLEARPROC, Clear, glClear)                                                                                  \
    X(PFNGLENABLEPROC, Enable, glEnable)                                                                               \
    X(PFNGLDISABLEPROC, Disable, glDisable)                                                                            \
    X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                                                      \
    X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                                                      \
    X(PFNGLCULLFACEPROC, CullFace, glCullFace)                                                                         \
    X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                                                      \
    X(PFNGLBLENDFUNCPROC, BlendFunc, glBlendFunc)                                                                      \
    X(PFNGLCOLORMASKPROC, ColorMask, glColorMask)                                                                      \
    X(PFNGLSTENCILFUNCPROC, StencilFunc, glStencilFunc)                                                                \
    X(PFNGLSTENCILOPPROC, StencilOp, glStencilOp)                                                                      \
    X(PFNGLSTENCILMASKPROC, StencilMask, glStencilMask)                                                                \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset, glPolygonOffset)                                                          \
    X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                                             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                                             \
    X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                                                          \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                                                \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                                                 \
    X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                                             \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                                                          \
    X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                                             \
    X(PFNGLDETACHSHADERPROC, DetachShader, glDetachShader)                                                             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                                                \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                                             \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                                              \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                                                          \
    X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                                                      \
    X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                                                      \
    X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                                                      \
    X(PFNGLUNIFORM3FPROC, Uniform3f, glUniform3f)                                                                      \
    X(PFNGLUNIFORM4FPROC, Uniform4f, glUniform4f)                                                                      \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv, glUniform2fv)                                                                   \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv, glUniform4fv)                                                                   \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                                                 \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, glGenVertexArrays)                                                    \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, glBindVertexArray)                                                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, glDeleteVertexArrays)                                           \
    X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                                                   \
    X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                                                   \
    X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                                                   \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, glBufferSubData)                                                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                                                          \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)                                        \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f, glVertexAttrib4f)                                                       \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray)                            \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor, glVertexAttribDivisor)                                        \
    X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                                             \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced, glDrawElementsInstanced)                                  \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                                                   \
    X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                                                \
    X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                                                \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                                                   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                                                          \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap, glGenerateMipmap)                                                       \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                                                          \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                                                \
    X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                                                   \
    X(PFNGLFINISHPROC, Finish, glFinish)                                                                               \
    X(PFNGLFENCESYNCPROC, FenceSync, glFenceSync)                                                                      \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync, glClientWaitSync)                                                       \
    X(PFNGLDELETESYNCPROC, DeleteSync, glDeleteSync)                                                                   \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                                                    \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                                                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, glFramebufferTexture2D)                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)                               \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers, glDrawBuffers)                                                                \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, glBlitFramebuffer)                                                    \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, glGenRenderbuffers)                                                 \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, glBindRenderbuffer)                                                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, glRenderbufferStorage)                                        \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, glFramebufferRenderbuffer)                            \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, glDeleteRenderbuffers)                                        \
    X(PFNGLREADBUFFERPROC, ReadBuffer, glReadBuffer)

// Holds plain pointers and owns nothing, so destroying it releases no GL object and a copy calls
// the same functions. Load overwrites each member, found or not, so a second call replaces the
// addresses of the first. On some platforms, Windows among them, addresses belong to the context
// they were asked from, so a new context calls for a new Load. After a false result the struct is
// partly filled: the names that were found are set, and those listed in missing are null.
struct GlFunctions {
// Turns one row into one data member: X(PFNGLCLEARPROC, Clear, glClear) becomes PFNGLCLEARPROC
// Clear = nullptr, and so gl.Clear(...) calls through the pointer. The semicolon belongs to the
// macro because the rows have no separator between them. The symbol parameter is not used here but
// must stay, as each row passes three arguments. Without the null start value, a
// default-initialised struct would hold indeterminate pointers, and nobody could tell a loaded
// member from one that was never set.
#define ZORVIK_GL_MEMBER(type, member, symbol) type member = nullptr;
    // Expands to the whole set of members, in row order. Adding, removing or moving a row changes
    // the layout of the struct, so all code that includes this header has to be rebuilt together;
    // objects built from different lists would call through the wrong member. The helper macro is
    // undefined straight after, which keeps its name out of the including files, while
    // ZORVIK_GL_FUNCTIONS stays defined because Load expands it again.
    ZORVIK_GL_FUNCTIONS(ZORVIK_GL_MEMBER)
#undef ZORVIK_GL_MEMBER

    // Loads every entry point from the current context; false with the missing names listed.
    bool Load(std::string& missing);
};

} // namespace engine
