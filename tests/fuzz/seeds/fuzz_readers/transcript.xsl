<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="colour" select="'#0066cc'"/>
  <xsl:template match="/">
    <xsl:apply-templates select="chat/l"/>
  </xsl:template>
  <xsl:template match="l">
    <p>
      <xsl:attribute name="class"><xsl:value-of select="concat('line-', position())"/></xsl:attribute>
      <font color="{$colour}">
        <b>
          <xsl:choose>
            <xsl:when test="@who"><xsl:value-of select="@who"/></xsl:when>
            <xsl:otherwise>?</xsl:otherwise>
          </xsl:choose>
        </b>
      </font>
      <xsl:if test="@tm"> <i><xsl:value-of select="substring(@tm, 1, 10)"/></i></xsl:if>
      <br/>
      <xsl:for-each select="node()">
        <xsl:choose>
          <xsl:when test="self::img"><img src="{@src}"/></xsl:when>
          <xsl:when test="self::a"><a href="{@href}"><xsl:value-of select="."/></a></xsl:when>
          <xsl:otherwise><xsl:value-of select="." disable-output-escaping="yes"/></xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
      <xsl:call-template name="count"><xsl:with-param name="n" select="count(../l)"/></xsl:call-template>
    </p>
  </xsl:template>
  <xsl:template name="count">
    <xsl:param name="n"/>
    <xsl:if test="$n &gt; 0"><xsl:text>.</xsl:text><xsl:call-template name="count"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:if>
  </xsl:template>
</xsl:stylesheet>
