#pragma once

#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/math/rotation.h>
#include <vistrane/platform/math/vector.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alHardwareTexture;

/// One named GPU program. A draw is `beginUse`, uniforms and samplers, the draw call, `endUse`.
/// Every operation, the destructor included, needs the renderer's context.
class alHardwareShader {
public:
    static constexpr int maxKeptTextures = 8;

    alHardwareShader() = default;
    explicit alHardwareShader(const std::wstring& name) : m_name(name) {}
    virtual ~alHardwareShader() = default;
    alHardwareShader(const alHardwareShader&) = delete;
    alHardwareShader& operator=(const alHardwareShader&) = delete;

    /// Compiles and links unless that is done, appending what went wrong to `errors`. A program that fails to
    /// compile or link has failed for good. A device error left by earlier code makes this one call false.
    virtual bool loadShader(std::wstring& errors) = 0;
    /// Releases the program and keeps the sources.
    virtual bool clear() = 0;

    /// Both are false unless the program is loaded. `endUse` also unbinds the kept textures.
    virtual bool beginUse() = 0;
    virtual bool endUse() = 0;

    /// Always true. The programs that keep handles look them up in their `alGetUniformHandles`.
    virtual bool alGetUniformHandle() = 0;

    /// The setters need the program in use, and are false when it is not loaded or has no such uniform.
    virtual bool setInt(const char* name, int value) = 0;
    virtual bool setIntArray(const char* name, const int* values, int count) = 0;
    virtual bool setFloat(const char* name, float value) = 0;
    virtual bool setFloatArray(const char* name, const float* values, int count) = 0;
    virtual bool setVector3(const char* name, const VqVector3T<float>& value) = 0;
    virtual bool setVector3Array(const char* name, const VqVector3T<float>* values, int count) = 0;
    virtual bool setVector4(const char* name, const VqVector4T<float>& value) = 0;
    virtual bool setVector4Array(const char* name, const VqVector4T<float>* values, int count) = 0;
    virtual bool setMatrix4(const char* name, const VqProjection& value) = 0;
    virtual bool setMatrix4Tranpose(const char* name, const VqProjection& value) = 0;

    /// -1 when the program has no such uniform or attribute.
    virtual int getLocation(const char* name) = 0;
    virtual int getAttributeLocation(const char* name) = 0;

    /// Binds the texture to the renderer's next unit and points the sampler at it. With `keep`, `endUse` unbinds
    /// it; otherwise the caller does. False, with nothing bound, for a null texture or a ninth kept one.
    virtual bool setSampler(const char* name, alHardwareTexture* texture, bool keep) = 0;

    /// Copies the texts for the next `loadShader`. Null stands for an empty text; only `geometry` may stay empty.
    bool setShaders(const char* vertex, const char* fragment, const char* geometry);
    const std::string& getVertexShader() const { return m_vertexSource; }
    const std::string& getFragmentShader() const { return m_fragmentSource; }
    const std::string& getGeometryShader() const { return m_geometrySource; }

    const std::wstring& getShaderName() const { return m_name; }
    void setShaderName(const std::wstring& name) { m_name = name; }
    bool isLoaded() const { return m_loaded; }
    bool isManaged() const { return m_managed; }
    void setManaged(bool managed) { m_managed = managed; }

    /// A program with a geometry stage needs both primitive types before it is loaded.
    void setInputGeometryType(int primitive) { m_inputGeometryType = primitive; }
    void setOuputGeometryType(int primitive) { m_outputGeometryType = primitive; }
    void setMaxVerticesOut(int count) { m_maxVerticesOut = count; }
    int getMaxVerticesOut() const { return m_maxVerticesOut; }

protected:
    static constexpr int unset = -1;

    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::string m_geometrySource;
    bool m_loaded = false;
    bool m_failed = false;
    std::wstring m_name;
    std::vector<alHardwareTexture*> m_keptTextures;
    bool m_managed = false;
    int m_inputGeometryType = unset;
    int m_outputGeometryType = unset;
    int m_maxVerticesOut = unset;
};

/// A uniform's location, looked up once. Setting a value through `noUniform` does nothing.
using UniformHandle = unsigned;
inline constexpr UniformHandle noUniform = ~0u;

class alHardwareShaderOGL : public alHardwareShader {
public:
    using alHardwareShader::alHardwareShader;
    ~alHardwareShaderOGL() override;

    bool loadShader(std::wstring& errors) override;
    bool clear() override;
    bool beginUse() override;
    bool endUse() override;
    bool alGetUniformHandle() override { return true; }
    bool setInt(const char* name, int value) override;
    bool setIntArray(const char* name, const int* values, int count) override;
    bool setFloat(const char* name, float value) override;
    bool setFloatArray(const char* name, const float* values, int count) override;
    bool setVector3(const char* name, const VqVector3T<float>& value) override;
    bool setVector3Array(const char* name, const VqVector3T<float>* values, int count) override;
    bool setVector4(const char* name, const VqVector4T<float>& value) override;
    bool setVector4Array(const char* name, const VqVector4T<float>* values, int count) override;
    bool setMatrix4(const char* name, const VqProjection& value) override;
    bool setMatrix4Tranpose(const char* name, const VqProjection& value) override;
    int getLocation(const char* name) override;
    int getAttributeLocation(const char* name) override;
    bool setSampler(const char* name, alHardwareTexture* texture, bool keep) override;

    /// False, with `handle` set to `noUniform`, when the program does not use that uniform.
    bool alGetUniformHandle(const char* name, UniformHandle& handle);

    /// The setters by handle check nothing: the caller has the program in use.
    void setInth(int handle, int value);
    void setIntArrayh(int handle, const int* values, int count);
    void setFloath(int handle, float value);
    void setFloatArrayh(int handle, const float* values, int count);
    void setVector2h(int handle, const VqVector2T<float>& value);
    void setVector3h(int handle, const VqVector3T<float>& value);
    void setVector3Arrayh(int handle, const VqVector3T<float>* values, int count);
    void setVector4h(int handle, const VqVector4T<float>& value);
    void setVector4Arrayh(int handle, const VqVector4T<float>* values, int count);
    /// For a uniform `vec3[3]`, which receives the columns.
    void setMatrix3h(int handle, const VqRotationMatrix& value);
    void setMatrix4h(int handle, const VqProjection& value);
    void setMatrix4Tranposeh(int handle, const VqProjection& value);
    bool setSampler(int handle, alHardwareTexture* texture, bool keep);

protected:
    /// Fills every handle; true when all were found.
    bool findHandles(std::initializer_list<std::pair<const char*, UniformHandle*>> handles);

private:
    struct Sampler {
        int location;
        unsigned type;
        int unit;
    };

    bool compileAndLink(std::wstring& errors);
    bool compileStage(const std::string& source, unsigned stage, std::wstring& errors);
    bool configureGeometryStage(std::wstring& errors);
    void findSamplers();
    void pointSamplerAt(int location, int unit);
    template <class Setter>
    bool setByName(const char* name, Setter set);

    unsigned m_program = 0;
    std::vector<Sampler> m_samplers;
};

} // namespace Calvenor::Vistrane::Engine
