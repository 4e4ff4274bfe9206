<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <xsl:for-each select="//node() | //@*">
      <xsl:for-each select="//node() | //@*">
        <xsl:for-each select="//node() | //@*">
          <p><xsl:value-of select="concat(name(), ':', string(.), ':', count(//node()))"/><xsl:copy-of select="/"/></p>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
