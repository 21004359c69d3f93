/*
 * Declares the abstract mesh object that the render device hands out through
 * Context::createPrimitive and Context::getDynamicPrimitive. Callers fill its vertex streams and
 * indices with the set calls, read them back with the get calls, give it a shader, and then call
 * render(). DIPrimitive implements storage, ranges, bounds and bones without depending on a
 * graphics API. It leaves setShader, render, type and shader to the device's own subclass.
 */
#pragma once

#include <gr/ContextObject.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class Shader;

// Vertex streams and 16-bit indices drawn with a shader. Write between
// lock and unlock (ContextObject::Lock); first and count are not range-checked.
class Primitive : public ContextObject {
public:
    // The same values select the kind when Context::createPrimitive or getDynamicPrimitive builds
    // a primitive; type() reports it back.
    enum PrimType {
        PRIM_POINTS = 0,
        PRIM_LINES = 1,
        PRIM_LINE_STRIP = 2,
        PRIM_TRIANGLES = 3,
        PRIM_TRIANGLE_STRIP = 4,
        PRIM_TRIANGLE_FAN = 5,
    };

    // The class id lets code holding a ContextObject tell a primitive apart from textures,
    // shaders, palettes and images.
    Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

    virtual void setShader(Shader* shader) = 0;
    // This and setOpacity default to doing nothing, and DIPrimitive does not override them, so a
    // device that ignores these settings needs no code for them.
    virtual void setPerspectiveCorrection(int) {}
    virtual void setOpacity(int) {}
    virtual void setVertexPositions(int first, const math::float4* values, int count) = 0;
    // DIPrimitive starts this at (1, 0, 0, 0) and stores it as given; vertexPositionScaleBias()
    // returns it unchanged.
    virtual void setVertexPositionScaleBias(const math::float4& scaleBias) = 0;
    virtual void setVertexTransformedPositions(int first, const math::float4* values, int count) = 0;
    virtual void setVertexNormals(int first, const math::float4* values, int count) = 0;
    virtual void setVertexDiffuseColors(int first, const math::float4* values, int count) = 0;
    virtual void setVertexSpecularColors(int first, const math::float4* values, int count) = 0;
    virtual void setVertexTangents(int first, const math::float4* values, int count) = 0;
    virtual void setVertexBoneWeights(int first, const math::float4* values, int count) = 0;
    virtual void setVertexBoneIndices(int first, const math::float4* values, int count) = 0;
    virtual void setVertexTextureCoordinates(int set, int first, const math::float4* values, int count) = 0;
    // DIPrimitive also keeps a flag that vertexTextureCoordinateScaleBiasIsIdentity() reports, so
    // readers can skip applying an identity scale-bias.
    virtual void setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) = 0;
    virtual void setVertexData(VertexFormat::DataType type, int first, const void* data,
                               VertexFormat::DataFormat format, int count) = 0;
    // size is the bytes of one given index: 1, 2 or 4.
    virtual void setIndexData(int first, const void* data, int size, int count) = 0;
    // Takes ints, but getIndexDataPtr exposes the stored indices as 16-bit values.
    virtual void setIndices(int first, const int* indices, int count) = 0;
    virtual void packBones() = 0;
    virtual void setUsedBones(const unsigned char* bones, int count) = 0;
    virtual void render() = 0;
    // Does nothing unless a subclass overrides it; DIPrimitive does not.
    virtual void setWireframeColor(int) {}
    // Gives direct access to one stream's memory with its pitch, so a caller can write in place
    // instead of converting through float4 arrays.
    virtual void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) = 0;
    virtual void getIndexDataPtr(unsigned short** data, int* indexSize) = 0;
    virtual void setVertexRangeBegin(int v) = 0;
    virtual void setVertexRangeEnd(int v) = 0;
    virtual void setIndexRangeBegin(int v) = 0;
    virtual void setIndexRangeEnd(int v) = 0;
    virtual void setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) = 0;
    virtual int vertexRangeBegin() const = 0;
    virtual int vertexRangeEnd() const = 0;
    virtual int indexRangeBegin() const = 0;
    virtual int indexRangeEnd() const = 0;
    virtual const unsigned char* usedBoneArray() const = 0;
    virtual PrimType type() const = 0;
    virtual int usedBones() const = 0;
    virtual Shader* shader() const = 0;
    virtual int vertices() const = 0;
    virtual int indices() const = 0;
    virtual const VertexFormat& vertexFormat() const = 0;
    virtual void getVertexPositions(int first, math::float4* values, int count) const = 0;
    virtual void getVertexTransformedPositions(int first, math::float4* values, int count) const = 0;
    virtual void getVertexNormals(int first, math::float4* values, int count) const = 0;
    virtual void getVertexDiffuseColors(int first, math::float4* values, int count) const = 0;
    virtual void getVertexSpecularColors(int first, math::float4* values, int count) const = 0;
    virtual void getVertexTangents(int first, math::float4* values, int count) const = 0;
    virtual void getVertexBoneWeights(int first, math::float4* values, int count) const = 0;
    virtual void getVertexBoneIndices(int first, math::float4* values, int count) const = 0;
    virtual void getVertexTextureCoordinates(int set, int first, math::float4* values, int count) const = 0;
    virtual void getVertexData(VertexFormat::DataType type, int first, math::float4* values, int count) const = 0;
    // Widens the stored 16-bit indices to int in the caller's array.
    virtual void getIndices(int first, int* indices, int count) const = 0;
    virtual bool vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
    virtual const math::float4& vertexTextureCoordinateScaleBias() const = 0;
    virtual const math::float4& vertexPositionScaleBias() const = 0;
    virtual const math::float3& boundMin() const = 0;
    virtual const math::float3& boundMax() const = 0;
    virtual float boundRadius() const = 0;
};

} // namespace gr
