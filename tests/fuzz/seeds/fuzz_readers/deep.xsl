<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/"><div><xsl:call-template name="again"><xsl:with-param name="n" select="1"/></xsl:call-template></div></xsl:template>
  <xsl:template name="again">
    <xsl:param name="n"/>
    <xsl:variable name="next" select="$n + 1"/>
    <xsl:call-template name="again"><xsl:with-param name="n" select="$next"/></xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
